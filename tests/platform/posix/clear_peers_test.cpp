// Items trashed by other programs are cleared, and those programs agree they are gone.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/clear_session.h"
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

}  // namespace
}  // namespace varnelo
