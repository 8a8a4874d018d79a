#include "platform/win/recycle_bin_layout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/platform/win/recycle_store.h"
#include "tests/support/recycle_records.h"

namespace varnelo {
namespace {

using namespace std::chrono;

TEST(RecycleBinLayoutTest, PairsEachEntryWithItsRecord) {
    struct Case {
        std::string entry;
        std::string record;  // "": the entry has none, it is no item
    };
    const Case cases[] = {
        {"$RAB12CD.txt", "$IAB12CD.txt"},
        {"$RQW9E8R", "$IQW9E8R"},
        {"$R\xE6\x96\x87\xE6\xA1\xA3.tar.gz", "$I\xE6\x96\x87\xE6\xA1\xA3.tar.gz"},
        {"$R", ""},
        {"$IAB12CD.txt", ""},
        {"$rAB12CD.txt", ""},
        {"R$AB12CD", ""},
        {"desktop.ini", ""},
        {std::string(kRecycleBinLayout.claimFolder), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(kRecycleBinLayout.recordName(c.entry), c.record);
        if (!c.record.empty()) {
            EXPECT_EQ(kRecycleBinLayout.entryNameOfRecord(c.record), c.entry);
        }
    }
    for (const char* name : {"$RAB12CD.txt", "$I", "desktop.ini", "$Varnelo"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(kRecycleBinLayout.entryNameOfRecord(name), "");
    }
    // Explorer lists no entry of that name; it sits beside the items, not in a folder of them.
    EXPECT_TRUE(kRecycleBinLayout.claimFolder.starts_with("$"));
    EXPECT_EQ(kRecycleBinLayout.entryFolder, "");
    EXPECT_EQ(kRecycleBinLayout.recordFolder, "");
    EXPECT_EQ(kRecycleBinLayout.separator, '\\');
    EXPECT_EQ(kRecycleBinLayout.sizeCache, "");
}

TEST(RecycleBinLayoutTest, ReadsTheDeletionMomentOfARecord) {
    // TZ=Europe/Berlin in the test environment: winter time in January.
    EXPECT_EQ(kRecycleBinLayout.deletedAt(
                  test::RecordVersion2(5, test::FileTime(2023, 1, 15, 12, 0), u"C:\\a.txt")),
              local_days{2023y / January / 15} + 13h);
    EXPECT_EQ(kRecycleBinLayout.deletedAt("not a record"), std::nullopt);
    // A real $I is a few hundred bytes.
    EXPECT_EQ(kRecycleBinLayout.recordLimit, std::size_t{64} << 10);
}

}  // namespace
}  // namespace varnelo
