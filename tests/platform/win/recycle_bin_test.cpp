#include "platform/win/recycle_bin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/progress.h"
#include "platform/win/wide_text.h"
#include "tests/platform/win/store_sandbox.h"
#include "tests/platform/win/win_files.h"
#include "tests/support/recycle_records.h"

namespace varnelo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::IdOf;
using test::RecordVersion1;
using test::RecordVersion2;
using test::StoreSandbox;

// FILETIME ticks of a UTC date and time.
std::uint64_t FileTime(int y, unsigned mo, unsigned d, int h, int mi) {
    const sys_seconds t = sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi};
    return static_cast<std::uint64_t>(t.time_since_epoch().count() + 11'644'473'600) * 10'000'000;
}

Moment Local(int y, unsigned mo, unsigned d, int h, int mi) {
    return local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi};
}

const TrashItem* Find(const TrashContents& contents, std::string_view entryName) {
    const auto it = std::find_if(contents.items.begin(), contents.items.end(),
                                 [&](const TrashItem& i) { return i.entryName == entryName; });
    return it == contents.items.end() ? nullptr : &*it;
}

class RecycleBinTest : public testing::Test {
  protected:
    void SetUp() override {
        sid_ = DefaultRecycleRoots().userSid;
        ASSERT_TRUE(sid_.starts_with("S-1-5-")) << sid_;
    }

    // <volume>\$Recycle.Bin\<sid of this process's user>
    fs::path OwnFolder(const fs::path& volume) const {
        const fs::path folder = volume / L"$Recycle.Bin" / Widen(sid_);
        fs::create_directories(folder);
        return folder;
    }

    // An item with a readable record.
    static void AddItem(const fs::path& folder, const std::wstring& id) {
        StoreSandbox::WriteFile(folder / (L"$R" + id), "x");
        StoreSandbox::WriteFile(folder / (L"$I" + id),
                                RecordVersion2(1, FileTime(2023, 1, 1, 0, 0), u"C:\\a.txt"));
    }

    StoreSandbox sandbox_;
    std::string sid_;
    Unwatched unwatched_;
};

TEST_F(RecycleBinTest, ListsEachEntryWithItsRecord) {
    const fs::path volume = sandbox_.root() / L"C";
    const fs::path own = OwnFolder(volume);
    const std::uint64_t modified = FileTime(2022, 12, 1, 8, 30);
    // Both record versions, Chinese names, extensions, a folder.
    StoreSandbox::WriteFile(own / L"$RAB12CD.txt", "hello", modified);
    StoreSandbox::WriteFile(own / L"$IAB12CD.txt",
                            RecordVersion2(5, FileTime(2023, 1, 15, 12, 0),
                                           u"C:\\Users\\u\\\u6587\u6863\\\u62a5\u544a.txt"));
    StoreSandbox::WriteFile(own / L"$RXY34ZZ.tar.gz", std::string(3000, 'x'));
    StoreSandbox::WriteFile(own / L"$IXY34ZZ.tar.gz",
                            RecordVersion1(3000, FileTime(2023, 7, 15, 12, 0),
                                           u"D:\\\u8d44\u6599\\\u5907\u4efd.tar.gz"));
    StoreSandbox::WriteFile(own / L"$RQW9E8R" / L"inside.jpg", "jpeg");
    StoreSandbox::WriteFile(
        own / L"$IQW9E8R",
        RecordVersion2(123456789, FileTime(2004, 2, 29, 23, 59), u"E:\\\u7167\u7247"));
    sandbox_.UseVolumes({volume});

    const TrashContents contents = ReadRecycleBin(DefaultRecycleRoots(), unwatched_).value();
    ASSERT_EQ(contents.trashDirs.size(), 1u);
    EXPECT_EQ(contents.trashDirs[0].path, Narrow(own.wstring()));
    EXPECT_EQ(contents.trashDirs[0].id, IdOf(own));

    // Folders first, then by display name.
    ASSERT_EQ(contents.items.size(), 3u);
    EXPECT_EQ(contents.items[0].entryName, "$RQW9E8R");
    EXPECT_EQ(contents.items[1].entryName, "$RXY34ZZ.tar.gz");
    EXPECT_EQ(contents.items[2].entryName, "$RAB12CD.txt");

    struct Expected {
        std::string entryName;
        std::string originalPath;
        Moment deletedAt;  // Europe/Berlin, summer time by the date
        std::uint64_t sizeBytes;
        bool isDirectory;
    };
    const Expected expected[] = {
        {.entryName = "$RAB12CD.txt",
         .originalPath = "C:\\Users\\u\\\xE6\x96\x87\xE6\xA1\xA3\\\xE6\x8A\xA5\xE5\x91\x8A.txt",
         .deletedAt = Local(2023, 1, 15, 13, 0),
         .sizeBytes = 5,
         .isDirectory = false},
        {.entryName = "$RXY34ZZ.tar.gz",
         .originalPath = "D:\\\xE8\xB5\x84\xE6\x96\x99\\\xE5\xA4\x87\xE4\xBB\xBD.tar.gz",
         .deletedAt = Local(2023, 7, 15, 14, 0),
         .sizeBytes = 3000,
         .isDirectory = false},
        {.entryName = "$RQW9E8R",
         .originalPath = "E:\\\xE7\x85\xA7\xE7\x89\x87",
         .deletedAt = Local(2004, 3, 1, 0, 59),
         .sizeBytes = 123456789,
         .isDirectory = true},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.entryName);
        const TrashItem* item = Find(contents, e.entryName);
        ASSERT_NE(item, nullptr);
        const fs::path entry = own / Widen(e.entryName);
        EXPECT_EQ(item->storePath, Narrow(entry.wstring()));
        EXPECT_EQ(item->originalPath, e.originalPath);
        EXPECT_EQ(item->deletedAt, e.deletedAt);
        EXPECT_EQ(item->sizeBytes, e.sizeBytes);
        EXPECT_EQ(item->isDirectory, e.isDirectory);
        EXPECT_FALSE(item->isSymlink);
        EXPECT_EQ(item->stamp.id, IdOf(entry));
        EXPECT_NE(item->stamp.changeTimeNs, 0);
        EXPECT_NE(item->stamp.birthTimeNs, 0);
        EXPECT_EQ(item->trashDir, 0u);
    }
    EXPECT_EQ(Find(contents, "$RAB12CD.txt")->modifiedSeconds,
              sys_seconds{sys_days{2022y / 12 / 1} + 8h + 30min}.time_since_epoch().count());
}

TEST_F(RecycleBinTest, EntriesWithoutAReadableRecordHaveNoDateAndRecordsAloneAreNoItems) {
    const fs::path volume = sandbox_.root() / L"C";
    const fs::path own = OwnFolder(volume);
    const std::string good = RecordVersion2(1, FileTime(2023, 1, 1, 0, 0), u"C:\\a.txt");
    struct Case {
        const wchar_t* id;
        std::string record;  // "" for none
    };
    const Case cases[] = {
        {.id = L"NOREC1.txt", .record = ""},
        {.id = L"TRUNC1.txt", .record = good.substr(0, good.size() - 1)},
        // Well formed, but larger than any real record.
        {.id = L"LARGE1.txt",
         .record = RecordVersion2(1, FileTime(2023, 1, 1, 0, 0), std::u16string(40000, u'a'))},
        {.id = L"BADVER.txt", .record = test::RecordHeader(7, 1, 1) + good.substr(24)},
    };
    for (const Case& c : cases) {
        StoreSandbox::WriteFile(own / (std::wstring(L"$R") + c.id), "12345678");
        if (!c.record.empty())
            StoreSandbox::WriteFile(own / (std::wstring(L"$I") + c.id), c.record);
    }
    fs::create_directories(own / L"$RDIRREC.txt");
    fs::create_directories(own / L"$IDIRREC.txt");  // a record that is a folder
    // Records without their entries, and what else a Recycle Bin folder holds.
    StoreSandbox::WriteFile(own / L"$IORPHAN.txt", good);
    StoreSandbox::WriteFile(own / L"desktop.ini", "[.ShellClassInfo]\r\n");
    StoreSandbox::WriteFile(own / L"$R", "no id");
    sandbox_.UseVolumes({volume});

    const TrashContents contents = ReadRecycleBin(DefaultRecycleRoots(), unwatched_).value();
    ASSERT_EQ(contents.items.size(), 5u);
    for (const TrashItem& item : contents.items) {
        SCOPED_TRACE(item.entryName);
        EXPECT_FALSE(item.deletedAt);
        EXPECT_EQ(item.originalPath, "");
        EXPECT_EQ(item.sizeBytes, item.isDirectory ? 0u : 8u);  // the entry's own size
    }
    EXPECT_TRUE(Find(contents, "$RDIRREC.txt"));
    EXPECT_EQ(StoreSandbox::ReadFile(own / L"$IORPHAN.txt"), good);
}

TEST_F(RecycleBinTest, ReadsOnlyThisUsersFolderOnEachVolumeOnce) {
    const fs::path first = sandbox_.root() / L"first";
    const fs::path second = sandbox_.root() / L"\u7b2c\u4e8c";
    const fs::path bare = sandbox_.root() / L"bare";
    fs::create_directories(bare);
    AddItem(OwnFolder(first), L"ONE.txt");
    AddItem(first / L"$Recycle.Bin" / L"S-1-5-21-1111111111-2222222222-3333333333-1001",
            L"OTHER.txt");
    AddItem(OwnFolder(second), L"TWO.txt");
    sandbox_.UseVolumes({first, bare, second, first});

    const TrashContents contents = ReadRecycleBin(DefaultRecycleRoots(), unwatched_).value();
    ASSERT_EQ(contents.trashDirs.size(), 2u);
    EXPECT_EQ(contents.trashDirs[0].id, IdOf(OwnFolder(first)));
    EXPECT_EQ(contents.trashDirs[1].id, IdOf(OwnFolder(second)));
    ASSERT_EQ(contents.items.size(), 2u);
    EXPECT_EQ(contents.items[0].entryName, "$RONE.txt");
    EXPECT_EQ(contents.items[0].trashDir, 0u);
    EXPECT_EQ(contents.items[1].entryName, "$RTWO.txt");
    EXPECT_EQ(contents.items[1].trashDir, 1u);
}

// Stops before a given entry, and remembers what it was told before each. (While the folders
// are listed, and the rows sorted, it may be asked with no entry ahead: 0 of 0, all of all.)
class StopAt final : public Progress {
  public:
    explicit StopAt(std::size_t at) : at_(at) {}
    bool Continue(std::size_t done, std::size_t total) override {
        if (done == total) return true;
        asked.push_back({done, total});
        return done < at_;
    }
    std::vector<std::pair<std::size_t, std::size_t>> asked;

  private:
    std::size_t at_;
};

TEST_F(RecycleBinTest, AskedBeforeEachEntryOfAllFoldersAndStoppedGivesNothing) {
    const fs::path first = sandbox_.root() / L"first";
    const fs::path second = sandbox_.root() / L"second";
    for (const wchar_t* id : {L"A1.txt", L"A2.txt", L"A3.txt"}) AddItem(OwnFolder(first), id);
    for (const wchar_t* id : {L"B1.txt", L"B2.txt"}) AddItem(OwnFolder(second), id);
    sandbox_.UseVolumes({first, second});

    StopAt never(5);
    const std::optional<TrashContents> all = ReadRecycleBin(DefaultRecycleRoots(), never);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->items.size(), 5u);
    const std::vector<std::pair<std::size_t, std::size_t>> eachOfFive = {
        {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}};
    EXPECT_EQ(never.asked, eachOfFive);

    // Stopped in the second folder: no part of the store is given.
    StopAt midway(4);
    EXPECT_FALSE(ReadRecycleBin(DefaultRecycleRoots(), midway));
    EXPECT_EQ(midway.asked.size(), 5u);
    // Reading touches nothing.
    EXPECT_EQ(ReadRecycleBin(DefaultRecycleRoots(), unwatched_)->items.size(), 5u);
}

TEST_F(RecycleBinTest, VolumeRootsComeFromTheVariableWhenItIsSet) {
    struct Case {
        const wchar_t* value;  // nullptr: not set
        std::vector<std::string> roots;
    };
    const Case cases[] = {
        {.value = L"", .roots = {}},
        {.value = L";", .roots = {}},
        {.value = L"C:\\v1;;D:\\\u5377;", .roots = {"C:\\v1", "D:\\\xE5\x8D\xB7"}},
    };
    for (const Case& c : cases) {
        SetEnvironmentVariableW(L"VARNELO_VOLUME_ROOTS", c.value);
        EXPECT_EQ(DefaultRecycleRoots().volumeRoots, c.roots);
    }
    // Without it, the fixed drives; only their names are looked at here.
    SetEnvironmentVariableW(L"VARNELO_VOLUME_ROOTS", nullptr);
    const std::vector<std::string> drives = DefaultRecycleRoots().volumeRoots;
    EXPECT_FALSE(drives.empty());
    for (const std::string& root : drives) EXPECT_TRUE(root.size() == 3 && root.ends_with(":\\"));
}

TEST_F(RecycleBinTest, ReparsePointsAreListedButNeverFollowed) {
    // A bin, or a user's folder, that is a link is not read; an entry that is one is listed as
    // the link itself.
    const fs::path linkedBin = sandbox_.root() / L"linked-bin";
    AddItem(linkedBin / L"elsewhere" / Widen(sid_), L"VIABIN.txt");
    const fs::path linkedOwn = sandbox_.root() / L"linked-own";
    AddItem(linkedOwn / L"$Recycle.Bin" / L"elsewhere", L"VIAOWN.txt");
    const fs::path volume = sandbox_.root() / L"C";
    const fs::path own = OwnFolder(volume);
    StoreSandbox::WriteFile(own / L"linked-target" / L"kept.txt", "kept");
    StoreSandbox::WriteFile(own / L"$ILINK01",
                            RecordVersion2(4, FileTime(2023, 1, 1, 0, 0), u"C:\\Users\\u\\link"));
    if (!sandbox_.MakeSiblingLink(linkedBin / L"$Recycle.Bin", L"elsewhere") ||
        !sandbox_.MakeSiblingLink(linkedOwn / L"$Recycle.Bin" / Widen(sid_), L"elsewhere") ||
        !sandbox_.MakeSiblingLink(own / L"$RLINK01", L"linked-target"))
        GTEST_SKIP() << "no symbolic link can be made here";
    sandbox_.UseVolumes({linkedBin, linkedOwn, volume});

    const TrashContents contents = ReadRecycleBin(DefaultRecycleRoots(), unwatched_).value();
    ASSERT_EQ(contents.trashDirs.size(), 1u);
    EXPECT_EQ(contents.trashDirs[0].id, IdOf(own));
    ASSERT_EQ(contents.items.size(), 1u);
    const TrashItem& link = contents.items[0];
    EXPECT_EQ(link.entryName, "$RLINK01");
    EXPECT_TRUE(link.isSymlink);
    EXPECT_EQ(link.originalPath, "C:\\Users\\u\\link");
    EXPECT_TRUE(link.deletedAt);
    // The link's own identity where Windows opens links; none under Wine, which opens the
    // target: never the target's.
    EXPECT_NE(link.stamp.id, IdOf(own / L"linked-target"));
    EXPECT_EQ(StoreSandbox::ReadFile(own / L"linked-target" / L"kept.txt"), "kept");
}

}  // namespace
}  // namespace varnelo
