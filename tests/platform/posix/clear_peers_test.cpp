// Items trashed by other programs are cleared, and those programs agree they are gone.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/clear_session.h"
#include "core/trash_info.h"
#include "platform/posix/trash_reader.h"
#include "platform/posix/trash_restore.h"
#include "tests/platform/posix/real_trash.h"
#include "tests/support/hooked_file_system.h"
#include "tests/support/run_tool.h"
#include "tests/support/sandbox.h"

extern char** environ;

namespace varnelo {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::Sandbox;
using test::ToolRun;

// Everything trashed today is old against this.
const Moment kFarFuture = Day{std::chrono::year{2100} / std::chrono::January / 1};

class ClearPeersTest : public testing::Test {
  protected:
    ClearPeersTest() : trash(sandbox.homeTrash()), docs(sandbox.home() / "docs") {
        Sandbox::WriteFile(docs / "report.txt", "report");
        Sandbox::WriteFile(docs / "name with spaces", "spaces");
        Sandbox::WriteFile(docs / "tree/sub/deeper/file", "deep");
        Sandbox::WriteFile(docs / "keep/precious", "keep");
        fs::create_directory_symlink(docs / "keep", docs / "tree/sub/to-keep");
    }

    std::vector<std::string> Originals() const {
        return {(docs / "report.txt").string(), (docs / "name with spaces").string(),
                (docs / "tree").string()};
    }

    // Clears every entry the peer put in files/, with the identity it has there.
    void ClearAll() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(trash / "files"))
            names.push_back(entry.path().filename());
        EXPECT_EQ(names.size(), 3u);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            EXPECT_EQ(test::KillInSandbox(sandbox, trash, name, kFarFuture), KillResult::Removed);
        }
        EXPECT_TRUE(fs::is_empty(trash / "files"));
        EXPECT_TRUE(fs::is_empty(trash / "info"));
        EXPECT_EQ(Sandbox::ReadFile(docs / "keep/precious"), "keep");
    }

    void ExpectTrashListShowsNone() const {
        EXPECT_EQ(test::TrashListedInside(sandbox.root()), std::set<std::string>{});
    }

    Sandbox sandbox;
    fs::path trash;
    fs::path docs;
};

TEST_F(ClearPeersTest, ClearsWhatTrashPutTrashed) {
    std::vector<std::string> args = {"trash-put"};
    for (const std::string& path : Originals()) args.push_back(path);
    ASSERT_EQ(RunTool(args).status, 0);
    ASSERT_TRUE(test::TrashListedInside(sandbox.root()).contains((docs / "tree").string()));

    ClearAll();
    ExpectTrashListShowsNone();
}

TEST_F(ClearPeersTest, ClearsWhatGioTrashed) {
    // The local back end only: no desktop session is started for trashing.
    std::vector<std::string> args = {"env", "GIO_USE_VFS=local", "gio", "trash"};
    for (const std::string& path : Originals()) args.push_back(path);
    ASSERT_EQ(RunTool(args).status, 0);

    // Listing trash:// needs the trash back end of gvfs on a private session bus.
    const std::vector<std::string> gioList = {"timeout", "60",   "dbus-run-session", "--",
                                              "gio",     "list", "trash://"};
    const ToolRun listedBefore = RunTool(gioList, true);
    const bool gioLists =
        listedBefore.status == 0 && listedBefore.out.find("report.txt") != std::string::npos;

    ClearAll();
    ExpectTrashListShowsNone();

    if (!gioLists)
        GTEST_SKIP()
            << "gio cannot list trash:// here (gvfs trash back end unavailable); exit status "
            << listedBefore.status;
    const ToolRun listedAfter = RunTool(gioList, true);
    EXPECT_EQ(listedAfter.status, 0);
    EXPECT_EQ(listedAfter.out, "");
}

// HOME=/home/u/ makes XDG_DATA_HOME=$HOME/.local/share a path with "//": the trash found
// through it is the same trash, and clearing, deleting and restoring all work on it.
TEST_F(ClearPeersTest, ATrashPathWithDoubledSlashesIsTheSameTrash) {
    const std::string doubled = sandbox.home().string() + "//.local/share";
    setenv("XDG_DATA_HOME", doubled.c_str(), 1);
    for (const char* name : {"old.txt", "picked.txt", "back.txt"})
        Sandbox::WriteFile(docs / name, name);
    ASSERT_EQ(RunTool({"trash-put", (docs / "old.txt").string(), (docs / "picked.txt").string(),
                       (docs / "back.txt").string()})
                  .status,
              0);
    const TrashContents contents = test::ReadWholeTrash(DefaultTrashRoots());
    ASSERT_EQ(contents.items.size(), 3u);
    ASSERT_EQ(contents.trashDirs.at(0).path, trash.string());
    const auto item = [&](const char* name) {
        for (const TrashItem& i : contents.items)
            if (i.entryName == name) return i;
        return TrashItem{};
    };
    sandbox.RequireInside(trash);
    PosixFileSystem fileSystem;
    {
        ClearSession session(fileSystem, kFreedesktopTrash, contents.trashDirs);
        EXPECT_EQ(session.Kill(TargetOf(item("old.txt")), kFarFuture), KillResult::Removed);
        EXPECT_EQ(session.Kill(TargetOf(item("picked.txt")), std::nullopt), KillResult::Removed);
    }
    const TrashItem back = item("back.txt");
    EXPECT_EQ(
        RestoreItem(contents.trashDirs, {back.storePath, back.stamp, back.originalPath}).result,
        RestoreResult::Restored);
    EXPECT_EQ(Sandbox::ReadFile(docs / "back.txt"), "back.txt");
    EXPECT_TRUE(fs::is_empty(trash / "files"));
    EXPECT_TRUE(fs::is_empty(trash / "info"));
}

// trash-restore, run while a clear works on the same folder: before the clear has claimed
// the folder the restore gets all of it back; once it is claimed the restore finds
// nothing, and nothing half-removed ever reaches the original place.
TEST_F(ClearPeersTest, ARestoreDuringAClearGetsAllOrNothing) {
    struct Case {
        const char* label;
        const char* restoreBefore;  // the clear's call before which trash-restore runs
        int callsToPass;            // of that kind, first
        KillResult expected;
    };
    const Case cases[] = {
        {"before the claim", "MoveEntry", 0, KillResult::AlreadyGone},
        {"in the middle of the walk", "RemoveFile", 50, KillResult::Removed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(trash);
        fs::create_directories(trash);
        const fs::path album = docs / "album";
        for (int i = 0; i < 200; ++i)
            Sandbox::WriteFile(album / ("part" + std::to_string(i % 4)) / std::to_string(i), "p");
        ASSERT_EQ(RunTool({"trash-put", album.string()}).status, 0);
        const TrashContents contents = test::ReadWholeTrash(DefaultTrashRoots());
        ASSERT_EQ(contents.items.size(), 1u);
        const TrashItem& item = contents.items.front();
        sandbox.RequireInside(item.storePath);

        PosixFileSystem real;
        int seen = 0;
        bool restoreRan = false;
        test::HookedFileSystem hooked(real, [&](const char* call) {
            if (restoreRan || std::string(call) != c.restoreBefore || seen++ < c.callsToPass)
                return FsCode::Ok;
            restoreRan = true;
            RunTool({"sh", "-c", "echo 0 | trash-restore '" + docs.string() + "'"}, true);
            return FsCode::Ok;
        });
        KillResult result;
        {
            ClearSession session(hooked, kFreedesktopTrash, contents.trashDirs);
            result = session.Kill(TargetOf(item), kFarFuture);
        }
        EXPECT_TRUE(restoreRan);
        EXPECT_EQ(result, c.expected);
        if (c.expected == KillResult::AlreadyGone) {
            std::size_t files = 0;
            for (const auto& entry : fs::recursive_directory_iterator(album))
                files += entry.is_regular_file();
            EXPECT_EQ(files, 200u);
        } else {
            EXPECT_FALSE(fs::exists(album));
        }
        EXPECT_FALSE(fs::exists(item.storePath));
        EXPECT_TRUE(fs::is_empty(trash / "files"));
        EXPECT_TRUE(fs::is_empty(trash / "info"));
        ExpectTrashListShowsNone();
        fs::remove_all(album);
    }
}

std::size_t EntryCount(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// A trash of many old items, "item-0" to "item-<n-1>", each a small file, dated 2020.
std::vector<std::string> TrashOldItems(const fs::path& trash, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        const std::string name = "item-" + std::to_string(i);
        Sandbox::WriteFile(trash / "files" / name, "old " + name);
        Sandbox::WriteFile(trash / "info" / (name + ".trashinfo"),
                           test::TrashInfoText("/old/" + name, "2020-01-01T10:00:00"));
        names.push_back(name);
    }
    return names;
}

// Trashes files as gio, trash-cli and KIO do it: the .trashinfo made exclusively, then the
// file renamed onto files/ (a rename that replaces whatever file stands there), and the
// record taken back when the rename fails. It insists on the names of the trash's old
// items: where a record is taken it tries again later.
class SameNameTrasher {
  public:
    SameNameTrasher(const fs::path& trash, const fs::path& from, std::vector<std::string> names)
        : from_(from), names_(std::move(names)), done_(names_.size(), false) {
        info_ = open((trash / "info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        files_ = open((trash / "files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const std::string& name : names_) Sandbox::WriteFile(from / name, "new " + name);
    }
    ~SameNameTrasher() {
        close(info_);
        close(files_);
    }

    bool Try(std::size_t i) {
        if (done_[i]) return true;
        const std::string record = names_[i] + ".trashinfo";
        const int fd = openat(info_, record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        (void)!write(fd, kRecord.data(), kRecord.size());
        close(fd);
        if (renameat(AT_FDCWD, (from_ / names_[i]).c_str(), files_, names_[i].c_str()) != 0) {
            unlinkat(info_, record.c_str(), 0);
            return false;
        }
        done_[i] = true;
        return true;
    }
    // Tries every name still to go; true when none is left.
    bool TryAll() {
        bool all = true;
        for (std::size_t i = 0; i < names_.size(); ++i) all = Try(i) && all;
        return all;
    }

    static inline const std::string kRecord = test::TrashInfoText("/new", "2026-12-13T10:00:00");

  private:
    fs::path from_;
    std::vector<std::string> names_;
    std::vector<bool> done_;
    int info_ = -1;
    int files_ = -1;
};

// Another program trashing files under the names of the old items while the clear runs,
// before each of the clear's calls on an item or beside it at its own pace: no new file
// is lost or paired with an old record, no record is left without its entry, and the next
// clear leaves every new file alone.
TEST_F(ClearPeersTest, AProgramTrashingTheSameNamesMeanwhileLosesNothing) {
    for (const bool inStep : {true, false}) {
        SCOPED_TRACE(inStep ? "before each call" : "at its own pace");
        fs::remove_all(trash);
        fs::remove_all(docs / "new");
        const int items = inStep ? 300 : 2000;
        const std::vector<std::string> names = TrashOldItems(trash, items);
        sandbox.RequireInside(trash);
        const TrashContents contents = test::ReadWholeTrash(DefaultTrashRoots());
        ASSERT_EQ(contents.items.size(), std::size_t(items));
        const Moment cutoff = Day{std::chrono::year{2021} / std::chrono::January / 1};
        SameNameTrasher trasher(trash, docs / "new", names);

        std::map<KillResult, int> results;
        // The name of the item the clear is at; the trasher beside it tries that one and
        // the next few, so that its tries meet the clear's steps.
        std::atomic<std::size_t> current{0};
        std::atomic<bool> clearing{true};
        std::thread beside;
        if (!inStep)
            beside = std::thread([&] {
                while (clearing.load()) {
                    const std::size_t at = current.load();
                    for (std::size_t i = at; i < at + 4 && i < names.size(); ++i)
                        (void)trasher.Try(i);
                    std::this_thread::yield();
                }
            });
        {
            PosixFileSystem real;
            test::HookedFileSystem hooked(real, [&](const char*) {
                if (inStep) (void)trasher.Try(current.load());
                return FsCode::Ok;
            });
            ClearSession session(hooked, kFreedesktopTrash, contents.trashDirs);
            for (const TrashItem& item : contents.items) {
                current = static_cast<std::size_t>(
                    std::stoi(item.entryName.substr(std::string("item-").size())));
                ++results[session.Kill(TargetOf(item), cutoff)];
            }
        }
        clearing = false;
        if (beside.joinable()) beside.join();
        EXPECT_TRUE(trasher.TryAll());

        EXPECT_EQ(results[KillResult::Removed], items);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            EXPECT_EQ(Sandbox::ReadFile(trash / "files" / name), "new " + name);
            EXPECT_EQ(Sandbox::ReadFile(trash / "info" / (name + ".trashinfo")),
                      SameNameTrasher::kRecord);
        }
        EXPECT_EQ(EntryCount(trash / "files"), std::size_t(items));
        EXPECT_EQ(EntryCount(trash / "info"), std::size_t(items));
        EXPECT_FALSE(fs::exists(trash / ".varnelo-expunged"));

        // The next clear, by the same cutoff, finds nothing old.
        const TrashContents again = test::ReadWholeTrash(DefaultTrashRoots());
        ASSERT_EQ(again.items.size(), std::size_t(items));
        PosixFileSystem fileSystem;
        ClearSession session(fileSystem, kFreedesktopTrash, again.trashDirs);
        for (const TrashItem& item : again.items)
            EXPECT_EQ(session.Kill(TargetOf(item), cutoff), KillResult::NotRemoved);
    }
}

// Two clears of one trash at once (the window beside the daily timer): every old item goes,
// each by one of them, and neither counts an item the other took as a failure.
TEST_F(ClearPeersTest, TwoClearsAtOnceShareTheItemsWithoutAFailure) {
    constexpr int kItems = 2000;
    TrashOldItems(trash, kItems);
    sandbox.RequireInside(trash);
    const TrashContents contents = test::ReadWholeTrash(DefaultTrashRoots());
    const Moment cutoff = Day{std::chrono::year{2021} / std::chrono::January / 1};

    const auto clear = [&](bool backwards, std::map<KillResult, int>& results) {
        PosixFileSystem fileSystem;
        ClearSession session(fileSystem, kFreedesktopTrash, contents.trashDirs);
        for (std::size_t i = 0; i < contents.items.size(); ++i) {
            const TrashItem& item = contents.items[backwards ? contents.items.size() - 1 - i : i];
            ++results[session.Kill(TargetOf(item), cutoff)];
        }
    };
    std::map<KillResult, int> first;
    std::map<KillResult, int> second;
    std::thread other(clear, true, std::ref(second));
    clear(false, first);
    other.join();

    EXPECT_EQ(first[KillResult::NotRemoved], 0);
    EXPECT_EQ(second[KillResult::NotRemoved], 0);
    EXPECT_EQ(first[KillResult::Removed] + second[KillResult::Removed], kItems);
    EXPECT_EQ(first[KillResult::AlreadyGone], second[KillResult::Removed]);
    EXPECT_TRUE(fs::is_empty(trash / "files"));
    EXPECT_TRUE(fs::is_empty(trash / "info"));
    EXPECT_FALSE(fs::exists(trash / ".varnelo-expunged"));
}

// The real programs trashing files under the old items' names while a clear runs: each file
// they trash keeps its own record (its path, today's date) under whatever name they chose, no
// old record is left to a new file, and the next clear finds nothing old.
TEST_F(ClearPeersTest, RealProgramsTrashingTheSameNamesMeanwhileLoseNothing) {
    const std::vector<std::pair<const char*, std::vector<std::string>>> peers = {
        {"trash-put", {"trash-put"}},
        {"gio trash", {"env", "GIO_USE_VFS=local", "gio", "trash"}},
    };
    constexpr int kItems = 1000;
    const Moment cutoff = Day{std::chrono::year{2021} / std::chrono::January / 1};
    for (const auto& [peer, command] : peers) {
        SCOPED_TRACE(peer);
        fs::remove_all(trash);
        const fs::path fresh = docs / "new";
        fs::remove_all(fresh);
        const std::vector<std::string> names = TrashOldItems(trash, kItems);
        sandbox.RequireInside(trash);
        // The peer goes through the names the other way round, so that it meets the clear.
        std::vector<std::string> args = command;
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            Sandbox::WriteFile(fresh / *name, "new " + *name);
            args.push_back((fresh / *name).string());
        }
        const TrashContents contents = test::ReadWholeTrash(DefaultTrashRoots());
        ASSERT_EQ(contents.items.size(), std::size_t(kItems));

        ToolRun trashed;
        std::thread other([&] { trashed = RunTool(args); });
        // The clear waits for the peer's first file, and takes its time over each item.
        while (fs::exists(fresh / names.front()) && fs::exists(fresh / names.back()))
            std::this_thread::yield();
        std::map<KillResult, int> results;
        {
            PosixFileSystem real;
            test::HookedFileSystem slowed(real, [](const char* call) {
                if (std::string_view(call) == "MoveEntry")
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                return FsCode::Ok;
            });
            ClearSession session(slowed, kFreedesktopTrash, contents.trashDirs);
            for (const TrashItem& item : contents.items)
                ++results[session.Kill(TargetOf(item), cutoff)];
        }
        other.join();
        ASSERT_EQ(trashed.status, 0) << trashed.err;
        EXPECT_EQ(results[KillResult::Removed], kItems);

        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(trash / "files")) {
            const std::string content = Sandbox::ReadFile(entry.path());
            SCOPED_TRACE(entry.path().filename().string() + ": " + content);
            ASSERT_TRUE(content.starts_with("new ")) << "an old item stayed";
            const std::string name = content.substr(4);
            found.insert(name);
            const std::string record = Sandbox::ReadFile(
                trash / "info" / (entry.path().filename().string() + ".trashinfo"));
            EXPECT_NE(record.find("Path=" + (fresh / name).string() + "\n"), std::string::npos)
                << record;
            EXPECT_EQ(record.find("DeletionDate=2020"), std::string::npos) << record;
        }
        EXPECT_EQ(found.size(), std::size_t(kItems));
        EXPECT_EQ(EntryCount(trash / "info"), std::size_t(kItems));
        EXPECT_FALSE(fs::exists(trash / ".varnelo-expunged"));

        const TrashContents again = test::ReadWholeTrash(DefaultTrashRoots());
        PosixFileSystem fileSystem;
        ClearSession session(fileSystem, kFreedesktopTrash, again.trashDirs);
        for (const TrashItem& item : again.items)
            EXPECT_EQ(session.Kill(TargetOf(item), cutoff), KillResult::NotRemoved);
    }
}

}  // namespace
}  // namespace varnelo
