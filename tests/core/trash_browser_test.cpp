#include "core/trash_browser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace varnelo {
namespace {

using namespace std::chrono;

FolderEntry Dir(std::string name, std::uint64_t id) {
    return {.name = std::move(name), .isDirectory = true, .id = {1, id}};
}

FolderEntry File(std::string name, std::uint64_t size, std::uint64_t id) {
    return {.name = std::move(name), .sizeBytes = size, .id = {1, id}};
}

// Folders by their path below the trash ("/t/files/photos/2024"), as a platform would list
// them; a path it does not hold cannot be listed.
class FakeFolders {
  public:
    std::map<std::string, FolderListing> folders;
    std::vector<std::string> asked;

    TrashBrowser::FolderLister Lister() {
        return [this](const FolderPlace& place) {
            std::string path = place.itemPath;
            for (const FolderStep& step : place.steps) path += "/" + step.name;
            asked.push_back(path);
            const auto found = folders.find(path);
            return found == folders.end() ? FolderListing{} : found->second;
        };
    }
};

TrashContents Contents() {
    TrashContents contents;
    contents.items.push_back({.storePath = "/t/files/photos",
                              .entryName = "photos",
                              .originalPath = "/home/me/photos",
                              .deletedAt = local_days{2024y / 3 / 5} + 14h + 30min,
                              .sizeBytes = 9000,
                              .isDirectory = true,
                              .stamp = {.id = {1, 10}}});
    contents.items.push_back({.storePath = "/t/files/a.txt",
                              .entryName = "a.txt",
                              .originalPath = "/home/me/a.txt",
                              .deletedAt = std::nullopt,
                              .sizeBytes = 10,
                              .stamp = {.id = {1, 11}}});
    return contents;
}

class TrashBrowserTest : public testing::Test {
  protected:
    void SetUp() override {
        fake.folders["/t/files/photos"] = {ListingResult::Listed,
                                           {Dir("2024", 20), File("cover.jpg", 2048, 21)}};
        fake.folders["/t/files/photos/2024"] = {
            ListingResult::Listed, {File("beach.jpg", 5000, 30), File("dune.jpg", 100, 31)}};
        browser.SetContents(Contents(), MakeDateTextFormat("yyyy-MM-dd HH:mm", "", ""));
    }

    FakeFolders fake;
    TrashBrowser browser{'/', fake.Lister()};
};

TEST_F(TrashBrowserTest, EntersFoldersStepByStepAndComesBackToTheFolderItLeft) {
    ASSERT_EQ(browser.Enter(0), 0);
    EXPECT_TRUE(browser.ShowsFolder());
    ASSERT_EQ(browser.RowCount(), 2);
    EXPECT_EQ(browser.NameText(0), "2024");
    EXPECT_EQ(browser.SizeText(0), "");  // a folder inside an item is counted only on demand
    EXPECT_EQ(browser.SizeText(1), "2 KB");
    EXPECT_EQ(browser.DeletedText(1), "");
    // An entry inside an item was deleted with it, from below its original place.
    EXPECT_EQ(browser.LocationOfRow(1), "/home/me/photos");
    EXPECT_EQ(browser.DeletedTextOfRow(1), "2024-03-05 14:30");

    ASSERT_EQ(browser.Enter(0), 0);
    EXPECT_EQ(browser.FolderNames(), (std::vector<std::string>{"photos", "2024"}));
    EXPECT_EQ(browser.PathOfRow(1), "/t/files/photos/2024/dune.jpg");
    EXPECT_EQ(browser.LocationOfRow(1), "/home/me/photos/2024");
    const FolderPlace place = browser.PlaceOfRow(1);
    EXPECT_EQ(place.itemId, (FileId{1, 10}));
    ASSERT_EQ(place.steps.size(), 2u);
    EXPECT_EQ(place.steps[0].id, (FileId{1, 20}));

    EXPECT_EQ(browser.Up(), 0);  // back in photos, on 2024
    EXPECT_EQ(browser.NameText(0), "2024");
    EXPECT_EQ(browser.Up(), 0);  // back in the trash, on photos
    EXPECT_FALSE(browser.ShowsFolder());
    EXPECT_EQ(browser.RowCount(), 2);
    EXPECT_EQ(browser.Up(), std::nullopt);
}

TEST_F(TrashBrowserTest, WhatCannotBeEnteredLeavesTheViewAsItWas) {
    EXPECT_EQ(browser.Enter(1), std::nullopt) << "a file";
    EXPECT_EQ(browser.Enter(2), std::nullopt) << "no such row";
    fake.folders["/t/files/photos"].result = ListingResult::Changed;
    EXPECT_EQ(browser.Enter(0), std::nullopt) << "no longer the listed folder";
    EXPECT_FALSE(browser.ShowsFolder());
    EXPECT_EQ(browser.NameText(1), "a.txt");
}

TEST_F(TrashBrowserTest, AFolderThatChangedMeanwhileLeavesOnlyTheWayBackToTheRoot) {
    ASSERT_TRUE(browser.Enter(0));
    ASSERT_TRUE(browser.Enter(0));
    EXPECT_EQ(browser.RelistFolder("dune.jpg"), 1);
    fake.folders.erase("/t/files/photos");
    EXPECT_EQ(browser.Up(), -1);
    EXPECT_FALSE(browser.ShowsFolder());

    fake.folders["/t/files/photos"] = {ListingResult::Listed, {Dir("2024", 20)}};
    ASSERT_EQ(browser.Enter(0), 0);
    fake.folders.erase("/t/files/photos");
    EXPECT_EQ(browser.RelistFolder("2024"), std::nullopt);
    EXPECT_FALSE(browser.ShowsFolder());
}

TEST_F(TrashBrowserTest, ShowsControlCharactersInNamesAndPlacesVisibly) {
    TrashContents contents;
    contents.items.push_back({.storePath = "/t/files/two\nlines",
                              .entryName = "two\nlines",
                              .originalPath = "/home/me/tab\there/two\nlines",
                              .deletedAt = std::nullopt,
                              .isDirectory = true,
                              .stamp = {.id = {1, 40}}});
    contents.items.push_back({.storePath = "/t/files/bell\a",
                              .entryName = "bell\a",
                              .originalPath = "",  // no record: the entry's name is shown
                              .deletedAt = std::nullopt,
                              .stamp = {.id = {1, 41}}});
    browser.SetContents(contents, browser.Format());
    fake.folders["/t/files/two\nlines"] = {ListingResult::Listed,
                                           {File("a", 1, 50), Dir("b\rc", 51), File("d", 1, 52)}};
    fake.folders["/t/files/two\nlines/b\rc"] = {ListingResult::Listed, {}};

    EXPECT_EQ(browser.NameText(0), "two\uFFFDlines");
    EXPECT_EQ(browser.OriginalFolderText(0), "/home/me/tab\uFFFDhere");
    EXPECT_EQ(browser.LocationOfRow(0), "/home/me/tab\uFFFDhere");
    EXPECT_EQ(browser.NameText(1), "bell\uFFFD");
    // Only what is shown changes: the entries are still reached by their own names.
    ASSERT_EQ(browser.Enter(0), 0);
    EXPECT_EQ(browser.LocationOfRow(1), "/home/me/tab\uFFFDhere/two\uFFFDlines");
    EXPECT_EQ(browser.PathOfRow(1), "/t/files/two\nlines/b\rc");
    EXPECT_EQ(browser.RelistFolder(browser.NameText(1)), 1);
    ASSERT_EQ(browser.Enter(1), -1);
    EXPECT_EQ(browser.FolderNames(), (std::vector<std::string>{"two\uFFFDlines", "b\uFFFDc"}));
    EXPECT_EQ(browser.Up(), 1);
}

TEST_F(TrashBrowserTest, ReadingTheTrashAgainShowsItsRows) {
    ASSERT_TRUE(browser.Enter(0));
    browser.SetContents(Contents(), browser.Format());
    EXPECT_FALSE(browser.ShowsFolder());
    EXPECT_EQ(browser.NameText(0), "photos");
    EXPECT_EQ(browser.OriginalFolderText(0), "/home/me");
    EXPECT_EQ(browser.DeletedText(0), "2024-03-05 14:30");
}

}  // namespace
}  // namespace varnelo
