// Hostile trash contents, through the same steps as a Clear: read the trash, then remove
// every item deleted before the cutoff.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/clear_session.h"
#include "core/handlers.h"
#include "core/progress.h"
#include "core/size_text.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/trash_reader.h"
#include "tests/platform/posix/real_trash.h"
#include "tests/support/fake_rows.h"
#include "tests/support/private_mounts.h"
#include "tests/support/sandbox.h"

namespace varnelo {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::Listing;
using test::Sandbox;

const Moment kCutoff = Day{std::chrono::year{2024} / std::chrono::March / 1};
constexpr const char* kOld = "2024-01-15T10:00:00";
constexpr const char* kNew = "2024-06-01T10:00:00";

struct ClearCount {
    int removed = 0;
    int notRemoved = 0;
    friend bool operator==(const ClearCount&, const ClearCount&) = default;
};

std::ostream& operator<<(std::ostream& out, const ClearCount& c) {
    return out << c.removed << " removed, " << c.notRemoved << " not removed";
}

// Removes every listed item deleted before the cutoff, as a Clear does with the list it
// shows.
ClearCount ClearListed(const TrashContents& contents, Moment cutoff) {
    PosixFileSystem fileSystem;
    ClearSession session(fileSystem, kFreedesktopTrash, contents.trashDirs);
    ClearCount count;
    for (const TrashItem& item : contents.items) {
        if (!item.deletedAt || !(*item.deletedAt < cutoff)) continue;
        const KillResult r = session.Kill(TargetOf(item), cutoff);
        (r == KillResult::NotRemoved ? count.notRemoved : count.removed) += 1;
    }
    return count;
}

ClearCount ClearOlderThan(Moment cutoff) {
    return ClearListed(test::ReadWholeTrash(DefaultTrashRoots()), cutoff);
}

// The list's rows for the trash as it is read now.
test::FakeRows RowsOf(const TrashContents& contents) {
    const DateTextFormat format = MakeDateTextFormat(kFallbackDatePattern, "", "");
    std::vector<test::FakeRow> rows;
    for (const TrashItem& item : contents.items)
        rows.push_back(
            {.name = std::string(DisplayName(item, kPathSeparator)),
             .deletedText = item.deletedAt ? FormatDateText(*item.deletedAt, format) : "",
             .sizeText = SizeTextFromBytes(item.sizeBytes),
             .storePath = item.storePath,
             .stamp = item.stamp});
    return test::FakeRows(std::move(rows));
}

class AdversarialTrashTest : public testing::Test {
  protected:
    AdversarialTrashTest() : trash(sandbox.homeTrash()), outside(sandbox.root() / "outside") {
        fs::create_directories(trash / "files");
        fs::create_directories(trash / "info");
        Sandbox::WriteFile(outside / "precious", "keep");
        Sandbox::WriteFile(outside / "dir/inner", "keep too");
        sandbox.RequireInside(trash);
    }

    void AddItem(const std::string& name, const std::string& infoText) const {
        Sandbox::WriteFile(trash / "files" / name, "trashed");
        Sandbox::WriteFile(trash / "info" / (name + ".trashinfo"), infoText);
    }
    static std::string Info(const std::string& path, const std::string& date) {
        return "[Trash Info]\nPath=" + path + "\nDeletionDate=" + date + "\n";
    }

    Sandbox sandbox;
    fs::path trash;
    fs::path outside;
};

TEST_F(AdversarialTrashTest, APathNeverDecidesWhatIsRemoved) {
    const auto before = Listing(outside);
    const std::string outsidePath = (outside / "precious").string();
    AddItem("dots", Info("../../../outside/precious", kOld));
    AddItem("absolute", Info(outsidePath, kOld));
    AddItem("root", Info("/", kOld));
    AddItem("nul", Info("/tmp/a%00b", kOld));
    std::string longest = "/";  // a path of PATH_MAX bytes, every one of them escaped
    for (int i = 0; i < 4095; ++i) longest += "%70";
    AddItem("longest", Info(longest, kOld));
    AddItem("raw-nul", "[Trash Info]\nPath=/x\0/y\nDeletionDate="s + kOld + "\n");
    // No real .trashinfo is this large: it is not read, so its item is listed without a
    // date and never cleared by age.
    AddItem("huge", Info("/" + std::string(1 << 20, 'p'), kOld));

    EXPECT_EQ(ClearOlderThan(kCutoff), (ClearCount{.removed = 6}));
    EXPECT_EQ(Listing(trash / "files"),
              (std::map<std::string, std::string>{{"huge", Listing(trash / "files").at("huge")}}));
    EXPECT_EQ(Listing(outside), before);
}

TEST_F(AdversarialTrashTest, OddNamesAreListedAndCleared) {
    const std::string names[] = {"line\nbreak", "tab\tand space", "caf\xE9", "\xFF\xFE",   "-rf",
                                 "*",           ".hidden",        " lead",   "back\\slash"};
    for (const std::string& name : names) AddItem(name, Info("/home/u/x", kOld));
    AddItem("keep", Info("/home/u/keep", kNew));
    ASSERT_EQ(test::ReadWholeTrash(DefaultTrashRoots()).items.size(), std::size(names) + 1);
    EXPECT_EQ(ClearOlderThan(kCutoff), (ClearCount{.removed = int(std::size(names))}));
    const TrashContents after = test::ReadWholeTrash(DefaultTrashRoots());
    ASSERT_EQ(after.items.size(), 1u);
    EXPECT_EQ(after.items[0].entryName, "keep");
}

TEST_F(AdversarialTrashTest, EntriesWithoutInfoAreListedButNeverClearedByAge) {
    Sandbox::WriteFile(trash / "files/orphan", "no info");
    Sandbox::WriteFile(trash / "info/ghost.trashinfo", Info("/home/u/ghost", kOld));
    Sandbox::WriteFile(trash / "info/odd name\n.trashinfo", Info("/home/u/odd", kOld));
    const TrashContents contents = test::ReadWholeTrash(DefaultTrashRoots());
    ASSERT_EQ(contents.items.size(), 1u);
    EXPECT_FALSE(contents.items[0].deletedAt.has_value());
    EXPECT_EQ(ClearOlderThan(Moment::max()), ClearCount{});
    EXPECT_TRUE(fs::exists(trash / "files/orphan"));
    EXPECT_TRUE(fs::exists(trash / "info/ghost.trashinfo"));
}

// The user may have moved the home trash and left a link: it is used, and nothing beside
// its files/ and info/ is touched.
TEST_F(AdversarialTrashTest, AHomeTrashThatIsALinkIsUsedAndItsSurroundingsKept) {
    const fs::path moved = sandbox.root() / "moved/Trash";
    fs::create_directories(moved / "files");
    fs::create_directories(moved / "info");
    Sandbox::WriteFile(moved / "../beside", "keep");
    Sandbox::WriteFile(moved / "directorysizes", "");
    fs::remove_all(trash);
    fs::create_directory_symlink(moved, trash);
    Sandbox::WriteFile(moved / "files/old", "x");
    Sandbox::WriteFile(moved / "info/old.trashinfo", Info("/home/u/old", kOld));

    EXPECT_EQ(ClearOlderThan(kCutoff), (ClearCount{.removed = 1}));
    EXPECT_FALSE(fs::exists(moved / "files/old"));
    EXPECT_TRUE(fs::is_symlink(trash));
    EXPECT_EQ(Sandbox::ReadFile(moved / "../beside"), "keep");
}

TEST_F(AdversarialTrashTest, AFileGrowingWhileTheClearRunsIsRemoved) {
    const fs::path item = trash / "files/logs";
    Sandbox::WriteFile(item / "growing.log", "");
    for (int i = 0; i < 200; ++i) Sandbox::WriteFile(item / ("f" + std::to_string(i)), "x");
    Sandbox::WriteFile(trash / "info/logs.trashinfo", Info("/home/u/logs", kOld));
    const int writer = open((item / "growing.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::atomic<bool> stop{false};
    std::thread grow([&] {
        const std::string chunk(4096, 'g');
        while (!stop) (void)!write(writer, chunk.data(), chunk.size());
    });
    const ClearCount count = ClearOlderThan(kCutoff);
    stop = true;
    grow.join();
    close(writer);
    EXPECT_EQ(count, (ClearCount{.removed = 1}));
    EXPECT_FALSE(fs::exists(item));
    EXPECT_FALSE(fs::exists(trash / "info/logs.trashinfo"));
}

// Another file system mounted inside an item is not entered: its content stays and the
// item, only partly removed, is reported as not removed and keeps its .trashinfo.
TEST_F(AdversarialTrashTest, AMountPointInsideAnItemIsLeftAlone) {
    const fs::path item = trash / "files/project";
    Sandbox::WriteFile(item / "notes.txt", "x");
    fs::create_directories(item / "mnt");
    Sandbox::WriteFile(trash / "info/project.trashinfo", Info("/home/u/project", kOld));
    const auto outcome = test::InPrivateMounts([&]() -> std::string {
        if (mount("varnelo-test", (item / "mnt").c_str(), "tmpfs", 0, nullptr) != 0)
            return "no mount";
        Sandbox::WriteFile(item / "mnt/on-other-volume", "keep");
        const ClearCount count = ClearOlderThan(kCutoff);
        std::string text = std::to_string(count.removed) + "/" + std::to_string(count.notRemoved);
        if (Sandbox::ReadFile(item / "mnt/on-other-volume") == "keep") text += " kept";
        if (fs::exists(trash / "info/project.trashinfo")) text += " info";
        return text;
    });
    if (!outcome || *outcome == "no mount") GTEST_SKIP() << "cannot mount here";
    EXPECT_EQ(*outcome, "0/1 kept info");
}

TEST_F(AdversarialTrashTest, AHundredThousandItemsAreListedAndClearedByAge) {
    constexpr int kItems = 100'000;
    // Made on a private tmpfs: on a journaling disk the files alone take minutes.
    const auto outcome = test::InPrivateMounts([&]() -> std::string {
        if (mount("varnelo-test", trash.c_str(), "tmpfs", 0, "mode=0700") != 0) return "no mount";
        fs::create_directories(trash / "files");
        fs::create_directories(trash / "info");
        for (int i = 0; i < kItems; ++i) {
            const std::string name = "item" + std::to_string(i);
            AddItem(name, Info("/home/u/" + name, i % 2 ? kOld : kNew));
        }
        const std::size_t listed = test::ReadWholeTrash(DefaultTrashRoots()).items.size();
        const ClearCount count = ClearOlderThan(kCutoff);
        const std::size_t left = test::ReadWholeTrash(DefaultTrashRoots()).items.size();
        return std::to_string(listed) + " listed, " + std::to_string(count.removed) + " removed, " +
               std::to_string(count.notRemoved) + " not, " + std::to_string(left) + " left";
    });
    if (!outcome || *outcome == "no mount") GTEST_SKIP() << "cannot mount here";
    EXPECT_EQ(*outcome, "100000 listed, 50000 removed, 0 not, 50000 left");
}

// Sizes come from a cache any program may write and from files that may claim exabytes:
// no figure wraps around, none turns negative, and the sanitizers see no overflow.
TEST_F(AdversarialTrashTest, HugeSizesStopAtTheLargestValue) {
    std::string cache;
    for (int i = 0; i < 600; ++i) {
        const std::string name = "dir" + std::to_string(i);
        fs::create_directories(trash / "files" / name);
        AddItem(name + ".txt", Info("/home/u/" + name, kOld));
        Sandbox::WriteFile(trash / "info" / (name + ".trashinfo"), Info("/home/u/" + name, kOld));
        struct stat st {};
        ASSERT_EQ(stat((trash / "info" / (name + ".trashinfo")).c_str(), &st), 0);
        cache += "18446744073709551615 " + std::to_string(st.st_mtime) + " " + name + "\n";
    }
    Sandbox::WriteFile(trash / "directorysizes", cache);

    const TrashContents contents = test::ReadWholeTrash(DefaultTrashRoots());
    for (const TrashItem& item : contents.items)
        if (item.isDirectory) {
            ASSERT_EQ(SizeTextFromBytes(item.sizeBytes), "18,014,398,509,481,984 KB");
        }
    test::FakeRows rows = RowsOf(contents);
    Unwatched unwatched;
    const Totals totals = CountTotals(rows, ",", unwatched).value();
    EXPECT_EQ(totals.sizeKb, INT64_MAX);
    EXPECT_EQ(totals.sizeText, "9,223,372,036,854,775,807KB");
    const ScanResult old = ScanOldItems(
        rows, kCutoff, MakeDateTextFormat(kFallbackDatePattern, "", ""), {}, unwatched);
    EXPECT_EQ(old.matchCount, 1200);
    EXPECT_EQ(old.matchSizeKb, INT64_MAX);
}

TEST_F(AdversarialTrashTest, ExabyteFilesInAFolderAreCountedWithoutWrapping) {
    const auto outcome = test::InPrivateMounts([&]() -> std::string {
        if (mount("varnelo-test", trash.c_str(), "tmpfs", 0, "mode=0700") != 0) return "no mount";
        fs::create_directories(trash / "files/sparse");
        for (int i = 0; i < 1024; ++i) {
            const fs::path file = trash / "files/sparse" / std::to_string(i);
            Sandbox::WriteFile(file, "");
            if (truncate(file.c_str(), INT64_MAX) != 0) return "no sparse files";
        }
        Sandbox::WriteFile(trash / "info/sparse.trashinfo", Info("/home/u/sparse", kOld));
        const TrashContents contents = test::ReadWholeTrash(DefaultTrashRoots());
        test::FakeRows rows = RowsOf(contents);
        Unwatched unwatched;
        return SizeTextFromBytes(contents.items.at(0).sizeBytes) + ", " +
               CountTotals(rows, ",", unwatched).value().sizeText;
    });
    if (!outcome || *outcome == "no mount" || *outcome == "no sparse files")
        GTEST_SKIP() << "cannot make sparse exabyte files here";
    EXPECT_EQ(*outcome, "18,014,398,509,481,984 KB, 18,014,398,509,481,984KB");
}

// A volume that went away since the list was read proves nothing about its items, and
// another one mounted in its place, made alike so that even the inode numbers repeat, is
// not the trash the list showed: nothing is removed and nothing is counted as gone.
TEST_F(AdversarialTrashTest, AVolumeGoneOrSwappedSinceListingIsLeftAlone) {
    const fs::path vol = sandbox.root() / "vol";
    const fs::path disk = sandbox.root() / "disk";
    const fs::path volTrash = vol / (".Trash-" + std::to_string(getuid()));
    fs::create_directories(vol);
    setenv("VARNELO_VOLUME_ROOTS", vol.c_str(), 1);
    const auto fill = [&](const fs::path& top) {
        const fs::path t = top / (".Trash-" + std::to_string(getuid()));
        for (const char* name : {"a", "b", "c"}) {
            Sandbox::WriteFile(t / "files" / name, name);
            Sandbox::WriteFile(t / "info" / (std::string(name) + ".trashinfo"),
                               Info(std::string("/mnt/") + name, kOld));
        }
    };
    const auto outcome = test::InPrivateMounts([&]() -> std::string {
        fill(disk);
        if (mount(disk.c_str(), vol.c_str(), nullptr, MS_BIND, nullptr) != 0) return "no mount";
        const TrashContents onDisk = test::ReadWholeTrash(DefaultTrashRoots());
        if (umount(vol.c_str()) != 0) return "no unmount";
        const ClearCount gone = ClearListed(onDisk, kCutoff);
        std::string text = "gone " + std::to_string(gone.removed) + "/" +
                           std::to_string(gone.notRemoved) + ", kept " +
                           std::to_string(Listing(disk).size());

        if (mount("varnelo-a", vol.c_str(), "tmpfs", 0, nullptr) != 0) return "no mount";
        fill(vol);
        const TrashContents onA = test::ReadWholeTrash(DefaultTrashRoots());
        if (umount(vol.c_str()) != 0 || mount("varnelo-b", vol.c_str(), "tmpfs", 0, nullptr) != 0)
            return "no mount";
        fill(vol);
        const TrashContents onB = test::ReadWholeTrash(DefaultTrashRoots());
        const ClearCount swapped = ClearListed(onA, kCutoff);
        text += "; same inodes " +
                std::to_string(onA.items.at(0).stamp.id.inode == onB.items.at(0).stamp.id.inode) +
                ", swapped " + std::to_string(swapped.removed) + "/" +
                std::to_string(swapped.notRemoved) + ", kept " +
                std::to_string(Listing(volTrash / "files").size());
        return text;
    });
    unsetenv("VARNELO_VOLUME_ROOTS");
    if (!outcome || *outcome == "no mount" || *outcome == "no unmount")
        GTEST_SKIP() << "cannot mount here";
    EXPECT_EQ(*outcome, "gone 0/3, kept " + std::to_string(Listing(disk).size()) +
                            "; same inodes 1, swapped 0/3, kept 3");
}

// A claim folder that is another folder mounted in its place is not the program's: neither
// reading the trash nor a clear moves or removes anything in it, even what has the shape a
// killed run leaves (an entry whose record is gone would otherwise be removed), and the
// trash's items stay.
TEST_F(AdversarialTrashTest, AClaimFolderThatIsAMountIsLeftAloneWithItsTrash) {
    AddItem("old.txt", Info("/home/u/old.txt", kOld));
    const fs::path other = outside / "mounted";
    Sandbox::WriteFile(other / "someones-file", "keep");
    Sandbox::WriteFile(other / "run-0123456789abcdef/files/looks-claimed", "keep too");
    // Of the owner's alone, as a session makes them: only the mount tells it from one.
    for (const fs::path& folder :
         {other, other / "run-0123456789abcdef", other / "run-0123456789abcdef/files"})
        fs::permissions(folder, fs::perms::owner_all);
    fs::create_directories(trash / ".varnelo-expunged");
    const auto outcome = test::InPrivateMounts([&]() -> std::string {
        if (mount(other.c_str(), (trash / ".varnelo-expunged").c_str(), nullptr, MS_BIND,
                  nullptr) != 0)
            return "no mount";
        const ClearCount count = ClearOlderThan(kCutoff);
        return std::to_string(count.removed) + "/" + std::to_string(count.notRemoved);
    });
    if (!outcome || *outcome == "no mount") GTEST_SKIP() << "cannot mount here";
    EXPECT_EQ(*outcome, "0/1");
    EXPECT_EQ(Sandbox::ReadFile(other / "someones-file"), "keep");
    EXPECT_EQ(Sandbox::ReadFile(other / "run-0123456789abcdef/files/looks-claimed"), "keep too");
    EXPECT_EQ(Sandbox::ReadFile(trash / "files/old.txt"), "trashed");
    EXPECT_TRUE(fs::exists(trash / "info/old.txt.trashinfo"));
}

}  // namespace
}  // namespace varnelo
