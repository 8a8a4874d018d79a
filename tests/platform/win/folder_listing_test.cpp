#include "platform/win/folder_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/wide_text.h"
#include "tests/platform/win/store_sandbox.h"
#include "tests/platform/win/win_files.h"

namespace varnelo {
namespace {

namespace fs = std::filesystem;
using test::IdOf;
using test::StoreSandbox;

class FolderListingTest : public testing::Test {
  protected:
    void SetUp() override {
        item_ = sandbox_.root() / "$RAB12";
        StoreSandbox::WriteFile(item_ / "b 10.txt", "0123456789");
        StoreSandbox::WriteFile(item_ / "b 9.txt", "x");
        StoreSandbox::WriteFile(item_ / L"照片" / "deep" / "x.bin", std::string(3000, 'x'));
    }

    FolderPlace Place(std::vector<std::string> steps = {}) const {
        FolderPlace place{.itemPath = Narrow(item_.wstring()), .itemId = IdOf(item_), .steps = {}};
        fs::path path = item_;
        for (const std::string& step : steps) {
            path /= Widen(step);
            place.steps.push_back({.name = step, .id = IdOf(path)});
        }
        return place;
    }

    StoreSandbox sandbox_;
    fs::path item_;
};

TEST_F(FolderListingTest, ListsFoldersFirstThenNamesInNaturalOrderWithTheirIdentities) {
    const FolderListing listing = ListFolder(Place());
    ASSERT_EQ(listing.result, ListingResult::Listed);
    std::vector<std::string> names;
    for (const FolderEntry& e : listing.entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"照片", "b 9.txt", "b 10.txt"}));
    EXPECT_TRUE(listing.entries[0].isDirectory);
    EXPECT_EQ(listing.entries[2].sizeBytes, 10u);
    // What was listed can be stepped into, and is checked on the way.
    EXPECT_EQ(listing.entries[0].id, IdOf(item_ / L"照片"));
    const FolderListing deeper = ListFolder(Place({"照片", "deep"}));
    ASSERT_EQ(deeper.result, ListingResult::Listed);
    ASSERT_EQ(deeper.entries.size(), 1u);
    EXPECT_EQ(deeper.entries[0].name, "x.bin");
    EXPECT_EQ(FolderTreeSize(Place()), 3011u);
}

TEST_F(FolderListingTest, AStepThatIsGoneOrAnotherObjectIsAChange) {
    FolderPlace swapped = Place({"照片"});
    fs::rename(item_ / L"照片", sandbox_.root() / "elsewhere");
    fs::create_directory(item_ / L"照片");
    EXPECT_EQ(ListFolder(swapped).result, ListingResult::Changed);
    EXPECT_EQ(FolderTreeSize(swapped), std::nullopt);

    FolderPlace gone = Place();
    fs::remove_all(item_);
    EXPECT_EQ(ListFolder(gone).result, ListingResult::Changed);
}

}  // namespace
}  // namespace varnelo
