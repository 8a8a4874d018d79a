#include "core/clear_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "tests/support/memory_file_system.h"

namespace varnelo {
namespace {

using namespace std::string_literals;
using test::FsCall;
using test::MemoryFileSystem;

constexpr std::uint32_t kUser = 1000;
const std::string kTrash = "/home/u/.local/share/Trash";
const std::string kFiles = kTrash + "/files";
const std::string kInfo = kTrash + "/info";
const std::string kSizes = kTrash + "/directorysizes";
const std::string kClaims = kTrash + "/.varnelo-expunged";
const std::string kPrecious = "/home/u/docs/precious";
const std::string kRestored = "/home/u/docs/old";
const Moment kCutoff = Day{std::chrono::year{2024} / std::chrono::March / 1};

std::string InfoText(const std::string& date) {
    return "[Trash Info]\nPath=/home/u/docs/old\nDeletionDate=" + date + "\n";
}

bool Below(const std::string& path, const std::string& dir) {
    return path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/';
}

// A home trash holding one old item, "old item", one newer item and a folder-size cache.
class ClearSessionTest : public testing::Test {
  protected:
    static constexpr const char* kName = "old item";

    ClearSessionTest() { BuildTrash(fs); }

    static void BuildTrash(MemoryFileSystem& on) {
        on.AddDirectory(kFiles, 0700);
        on.AddDirectory(kInfo, 0700);
        on.AddFile(kInfo + "/" + kName + ".trashinfo", InfoText("2024-01-15T10:00:00"));
        on.AddFile(kFiles + "/newer", "new");
        on.AddFile(kInfo + "/newer.trashinfo", InfoText("2024-03-10T08:00:00"));
        on.AddFile(kSizes, "4096 1705284000 old%20item\n8192 1705284001 other\n");
        on.AddFile(kPrecious, "keep");
    }

    static std::string ItemPath() { return kFiles + "/" + kName; }
    static std::string InfoPath() { return kInfo + "/" + kName + ".trashinfo"; }
    static bool InItem(const std::string& path) {
        return path == ItemPath() || Below(path, ItemPath());
    }
    static bool InClaims(const std::string& path) {
        return path == kClaims || Below(path, kClaims);
    }

    static std::vector<TrashDirRef> Dirs(const MemoryFileSystem& on,
                                         std::vector<std::string> paths = {kTrash}) {
        std::vector<TrashDirRef> dirs;
        for (std::string& path : paths) {
            const std::optional<EntryStatus> status = on.Lstat(path);
            dirs.push_back({std::move(path), status ? status->id : FileId{}});
        }
        return dirs;
    }

    static KillTarget Target(const MemoryFileSystem& on, const std::string& path) {
        const std::optional<EntryStatus> status = on.Lstat(path);
        return {.storePath = path, .listed = status ? StampOf(*status) : EntryStamp{}};
    }

    // One session for one item, as the list's own delete and most cases here use it.
    static KillResult KillOne(MemoryFileSystem& on, const KillTarget& target,
                              std::optional<Moment> cutoff = kCutoff) {
        ClearSession session(on, kFreedesktopTrash, Dirs(on));
        return session.Kill(target, cutoff);
    }
    static KillResult KillOne(MemoryFileSystem& on, std::optional<Moment> cutoff = kCutoff) {
        return KillOne(on, Target(on, ItemPath()), cutoff);
    }

    static void Recover(MemoryFileSystem& on) {
        ClearSession session(on, kFreedesktopTrash, Dirs(on));
        session.RecoverInterrupted();
    }

    static bool ChangedSomething(const MemoryFileSystem& on) {
        for (const test::CallRecord& call : on.Calls())
            if (test::Mutates(call.call) && call.result == FsCode::Ok) return true;
        return false;
    }

    // Everything but the item, its .trashinfo, the cache and the claim folder, which a
    // removal may change.
    static std::map<std::string, std::string> Others(const MemoryFileSystem& on) {
        std::map<std::string, std::string> all = on.Snapshot();
        std::erase_if(all, [](const auto& entry) {
            return InItem(entry.first) || entry.first == InfoPath() || entry.first == kSizes ||
                   InClaims(entry.first);
        });
        return all;
    }

    // What the item holds, by path below it, with content.
    static std::map<std::string, std::string> ItemTree(const MemoryFileSystem& on) {
        std::map<std::string, std::string> tree;
        for (const auto& [path, line] : on.Snapshot())
            if (InItem(path)) tree[path] = line;
        return tree;
    }

    // Paths below top, relative to it, with the files' contents.
    static std::map<std::string, std::string> TreeBelow(const MemoryFileSystem& on,
                                                        const std::string& top) {
        std::map<std::string, std::string> tree;
        for (const auto& [path, line] : on.Snapshot())
            if (path == top || Below(path, top))
                tree[path.substr(top.size())] = on.Content(path).value_or("(folder)");
        return tree;
    }

    // Another program finds no .trashinfo without its entry.
    static void ExpectNoGhost(const MemoryFileSystem& on) {
        if (on.Exists(InfoPath())) {
            EXPECT_TRUE(on.Exists(ItemPath()));
        }
    }

    MemoryFileSystem fs{kUser};
};

TEST_F(ClearSessionTest, RemovesEveryKindOfItem) {
    struct Case {
        const char* label;
        std::function<void(MemoryFileSystem&)> make;
    };
    const Case cases[] = {
        {"read-only file", [](MemoryFileSystem& f) { f.AddFile(ItemPath(), "x", 0444); }},
        {"folder tree",
         [](MemoryFileSystem& f) {
             f.AddFile(ItemPath() + "/a/b/c", "c");
             f.AddFile(ItemPath() + "/top", "t");
         }},
        {"locked folders",
         [](MemoryFileSystem& f) {
             f.AddFile(ItemPath() + "/inner/file", "f", 0000);
             f.Chmod(ItemPath() + "/inner", 0000);
             f.Chmod(ItemPath(), 0500);
         }},
        {"link to a folder outside",
         [](MemoryFileSystem& f) { f.AddSymlink(ItemPath(), "/home/u/docs"); }},
        {"folder holding a link outside",
         [](MemoryFileSystem& f) { f.AddSymlink(ItemPath() + "/docs", "/home/u/docs"); }},
        {"dangling link", [](MemoryFileSystem& f) { f.AddSymlink(ItemPath(), "/gone"); }},
        {"name that is not UTF-8",
         [](MemoryFileSystem& f) { f.AddFile(ItemPath() + "/caf\xE9\xFF", "latin-1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        c.make(local);
        const auto others = Others(local);

        EXPECT_EQ(KillOne(local), KillResult::Removed);
        EXPECT_FALSE(local.Exists(ItemPath()));
        EXPECT_FALSE(local.Exists(InfoPath()));
        EXPECT_FALSE(local.Exists(kClaims));
        EXPECT_EQ(local.Content(kSizes), "8192 1705284001 other\n");
        EXPECT_EQ(Others(local), others);
        EXPECT_EQ(local.OpenHandles(), 0u);
    }
}

// No other program can reach what is being removed: the item and its .trashinfo are in
// the claim folder before anything in them is touched, and the .trashinfo goes only
// once the entry is verifiably gone.
TEST_F(ClearSessionTest, ClaimsTheItemBeforeWalkingItAndDropsTheRecordLast) {
    fs.AddFile(ItemPath() + "/a/b", "b");

    EXPECT_EQ(KillOne(fs), KillResult::Removed);
    std::optional<std::size_t> recordClaim, entryClaim, firstRemoval, lastRemoval, recordRemoval;
    const auto& calls = fs.Calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const test::CallRecord& call = calls[i];
        if (call.call == FsCall::MoveEntry && call.path == InfoPath()) recordClaim = i;
        if (call.call == FsCall::MoveEntry && call.path == ItemPath()) entryClaim = i;
        const bool removal =
            call.call == FsCall::RemoveFile || call.call == FsCall::RemoveEmptyDirectory;
        if (removal && InClaims(call.path) && call.path.ends_with(".trashinfo")) {
            recordRemoval = i;
        } else if (removal && InClaims(call.path) &&
                   call.path.find("/files/") != std::string::npos) {
            if (!firstRemoval) firstRemoval = i;
            lastRemoval = i;
        }
        if (test::Mutates(call.call) && call.result == FsCode::Ok) {
            EXPECT_TRUE(call.path == InfoPath() || call.path == ItemPath() || InClaims(call.path) ||
                        call.path == kSizes)
                << call.path;
        }
    }
    ASSERT_TRUE(recordClaim && entryClaim && firstRemoval && lastRemoval && recordRemoval);
    EXPECT_LT(*recordClaim, *entryClaim);
    EXPECT_LT(*entryClaim, *firstRemoval);
    EXPECT_LT(*lastRemoval, *recordRemoval);
}

TEST_F(ClearSessionTest, RefusesPathsNotDirectlyInAFilesFolder) {
    struct Case {
        const char* label;
        std::string storePath;
        std::vector<std::string> trashDirs = {kTrash};
    };
    const Case cases[] = {
        {.label = "empty", .storePath = ""},
        {.label = "relative", .storePath = "home/u/.local/share/Trash/files/old item"},
        {.label = "relative to here", .storePath = "./files/old item"},
        {.label = "the root", .storePath = "/"},
        {.label = "the trash directory", .storePath = kTrash},
        {.label = "beside files/", .storePath = kTrash + "/old item"},
        {.label = "inside info/", .storePath = InfoPath()},
        {.label = "inside the claim folder", .storePath = kClaims + "/run-1/files/old item"},
        {.label = "files/ itself", .storePath = kFiles},
        {.label = "files/ with a slash", .storePath = kFiles + "/"},
        {.label = "dot", .storePath = kFiles + "/."},
        {.label = "dot dot", .storePath = kFiles + "/.."},
        {.label = "climbing out", .storePath = kFiles + "/../info"},
        {.label = "two levels down", .storePath = ItemPath() + "/inner"},
        {.label = "trailing slash", .storePath = ItemPath() + "/"},
        {.label = "doubled slash", .storePath = kFiles + "//old item"},
        {.label = "dot component", .storePath = kTrash + "/./files/old item"},
        {.label = "embedded NUL", .storePath = kFiles + "/old item\0/x"s},
        {.label = "a trash not given", .storePath = "/other/Trash/files/old item"},
        {.label = "a longer trash name", .storePath = kTrash + "2/files/old item"},
        {.label = "no trash directories", .storePath = ItemPath(), .trashDirs = {}},
        {.label = "relative trash directory",
         .storePath = "home/u/.local/share/Trash/files/old item",
         .trashDirs = {"home/u/.local/share/Trash"}},
        {.label = "trash directory with ..",
         .storePath = "/home/u/docs/../.local/share/Trash/files/old item",
         .trashDirs = {"/home/u/docs/../.local/share/Trash"}},
        {.label = "empty trash directory", .storePath = "/files/old item", .trashDirs = {""}},
    };
    fs.AddFile(ItemPath() + "/inner", "i");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto before = fs.Snapshot();
        const std::size_t callsBefore = fs.CallCount();
        const KillTarget target{.storePath = c.storePath, .listed = StampOf(*fs.Lstat(ItemPath()))};
        {
            ClearSession session(fs, kFreedesktopTrash, Dirs(fs, c.trashDirs));
            EXPECT_EQ(session.Kill(target, kCutoff), KillResult::NotRemoved);
        }
        EXPECT_EQ(fs.CallCount(), callsBefore);
        EXPECT_EQ(fs.Snapshot(), before);
    }
}

TEST_F(ClearSessionTest, AcceptsTheTrashDirectoryAsTheListGivesIt) {
    struct Case {
        const char* label;
        std::vector<std::string> trashDirs;
    };
    const Case cases[] = {
        {"with a trailing slash", {kTrash + "/"}},
        {"second of several", {"/media/disk/.Trash-1000", kTrash}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        local.AddFile(ItemPath(), "x");
        ClearSession session(local, kFreedesktopTrash, Dirs(local, c.trashDirs));
        EXPECT_EQ(session.Kill(Target(local, ItemPath()), kCutoff), KillResult::Removed);
    }
}

// The entry must be the very object the list showed: after another program emptied the
// trash, a file trashed seconds ago may get the freed inode and the same name.
TEST_F(ClearSessionTest, LeavesAnEntryThatIsNotTheListedOne) {
    struct Case {
        const char* label;
        bool reuseInode;
    };
    for (const Case& c : {Case{"a new inode", false}, Case{"the freed inode", true}}) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        local.AddFile(ItemPath(), "old");
        const KillTarget listed = Target(local, ItemPath());
        if (c.reuseInode) local.ReuseInodes();
        local.Erase(ItemPath());
        local.AddFile(ItemPath(), "trashed seconds ago");
        if (c.reuseInode) {
            ASSERT_EQ(local.Lstat(ItemPath())->id, listed.listed.id);
        }
        const auto before = local.Snapshot();

        for (const std::optional<Moment> cutoff :
             {std::optional(kCutoff), std::optional<Moment>()}) {
            EXPECT_EQ(KillOne(local, listed, cutoff), KillResult::NotRemoved);
            EXPECT_EQ(local.Snapshot(), before);
        }
    }
}

TEST_F(ClearSessionTest, NeedsATrashInfoThatStillGivesAnOldDate) {
    struct Case {
        const char* label;
        std::optional<std::string> info;  // nullopt: no .trashinfo
        KillResult expected = KillResult::NotRemoved;
        bool infoIsLink = false;
    };
    const Case cases[] = {
        {.label = "rewritten with a newer date", .info = InfoText("2024-03-02T09:00:00")},
        {.label = "exactly the cutoff", .info = InfoText("2024-03-01T00:00:00")},
        {.label = "no DeletionDate", .info = "[Trash Info]\nPath=/home/u/docs/old\n"},
        {.label = "unreadable date", .info = InfoText("last Tuesday")},
        {.label = "date outside the group", .info = "[Other]\nDeletionDate=2020-01-01T00:00:00\n"},
        {.label = "larger than a real one can be",
         .info = InfoText("2020-01-01T00:00:00") + std::string(65 << 10, '#')},
        {.label = "missing", .info = std::nullopt},
        {.label = "a link to an old one", .info = std::nullopt, .infoIsLink = true},
        {.label = "a second before the cutoff",
         .info = InfoText("2024-02-29T23:59:59"),
         .expected = KillResult::Removed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        local.AddFile(ItemPath() + "/content", "c");
        local.Erase(InfoPath());
        if (c.info) local.AddFile(InfoPath(), *c.info);
        if (c.infoIsLink) {
            local.AddFile("/home/u/old.trashinfo", InfoText("2020-01-01T00:00:00"));
            local.AddSymlink(InfoPath(), "/home/u/old.trashinfo");
        }

        EXPECT_EQ(KillOne(local), c.expected);
        if (c.expected == KillResult::NotRemoved) {
            EXPECT_FALSE(ChangedSomething(local));
            EXPECT_TRUE(local.Exists(ItemPath() + "/content"));
        }
    }
}

// An entry that went before the clear reached it leaves a .trashinfo that other
// programs would list as an item with nothing behind it; it goes too, when it still
// names an old item.
TEST_F(ClearSessionTest, DropsTheRecordOfAnItemThatVanished) {
    struct Case {
        const char* label;
        std::function<void(MemoryFileSystem&)> remove;
        std::string info = InfoText("2024-01-15T10:00:00");
        bool infoDropped = true;
    };
    const Case cases[] = {
        {.label = "entry gone", .remove = [](MemoryFileSystem& f) { f.Erase(ItemPath()); }},
        {.label = "files/ gone", .remove = [](MemoryFileSystem& f) { f.Erase(kFiles); }},
        {.label = "record now names a newer item",
         .remove = [](MemoryFileSystem& f) { f.Erase(ItemPath()); },
         .info = InfoText("2024-03-05T10:00:00"),
         .infoDropped = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        local.AddFile(ItemPath(), "x");
        const KillTarget target = Target(local, ItemPath());
        local.Erase(InfoPath());
        local.AddFile(InfoPath(), c.info);
        c.remove(local);
        const auto others = Others(local);

        const KillResult result = KillOne(local, target);
        EXPECT_EQ(local.Exists(InfoPath()), !c.infoDropped);
        EXPECT_EQ(result, c.infoDropped ? KillResult::AlreadyGone : KillResult::NotRemoved);
        if (c.infoDropped) {
            EXPECT_EQ(local.Content(kSizes), "8192 1705284001 other\n");
        }
        EXPECT_EQ(Others(local), others);
        EXPECT_FALSE(local.Exists(kClaims));
    }
}

// A trash directory that cannot be reached, or another one in its place (a volume
// unmounted and another mounted there), proves nothing about the listed items: they are
// not removed and not counted as gone.
TEST_F(ClearSessionTest, LeavesATrashDirectoryThatIsGoneOrNotTheListedOne) {
    struct Case {
        const char* label;
        std::function<void(MemoryFileSystem&)> change;
    };
    const Case cases[] = {
        {"whole trash gone", [](MemoryFileSystem& f) { f.Erase(kTrash); }},
        {"another trash in its place",
         [](MemoryFileSystem& f) {
             f.Rename(kTrash, "/home/u/unmounted");
             BuildTrash(f);
             f.AddFile(ItemPath(), "y");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        local.AddFile(ItemPath(), "x");
        const std::vector<TrashDirRef> listedDirs = Dirs(local);
        const KillTarget target = Target(local, ItemPath());
        c.change(local);
        const auto before = local.Snapshot();

        ClearSession session(local, kFreedesktopTrash, listedDirs);
        EXPECT_EQ(session.Kill(target, kCutoff), KillResult::NotRemoved);
        EXPECT_EQ(session.Kill(target, std::nullopt), KillResult::NotRemoved);
        EXPECT_EQ(local.Snapshot(), before);
    }
}

TEST_F(ClearSessionTest, DropsOnlyTheItemsLineFromTheFolderSizeCache) {
    struct Case {
        const char* label;
        std::optional<std::string> before;  // nullopt: no cache file
        std::optional<std::string> after;
        bool rewritten;
    };
    const Case cases[] = {
        {.label = "among others, kept byte for byte",
         .before = "10 1 keep\r\n20 2 old%20item\n30 3 other%2Fodd \n",
         .after = "10 1 keep\r\n30 3 other%2Fodd \n",
         .rewritten = true},
        {.label = "every line of the item",
         .before = "20 2 old%20item\n21 3 old%20item",
         .after = "",
         .rewritten = true},
        {.label = "no line for the item",
         .before = "10 1 keep\n20 2 old%20item2\n",
         .after = "10 1 keep\n20 2 old%20item2\n",
         .rewritten = false},
        {.label = "no cache", .before = std::nullopt, .after = std::nullopt, .rewritten = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        local.AddFile(ItemPath() + "/content", "c");
        local.Erase(kSizes);
        if (c.before) local.AddFile(kSizes, *c.before);

        EXPECT_EQ(KillOne(local), KillResult::Removed);
        EXPECT_EQ(local.Content(kSizes), c.after);
        bool rewritten = false;
        for (const test::CallRecord& call : local.Calls())
            rewritten = rewritten || call.call == FsCall::ReplaceSmallFile;
        EXPECT_EQ(rewritten, c.rewritten);
    }
}

// A whole clear reads and writes the cache once, however many items it removes.
TEST_F(ClearSessionTest, RewritesTheFolderSizeCacheOnceASession) {
    std::vector<KillTarget> targets;
    for (const char* name : {"a", "b", "c"}) {
        fs.AddFile(kFiles + "/" + name + "/x", "x");
        fs.AddFile(kInfo + "/" + name + ".trashinfo", InfoText("2024-01-15T10:00:00"));
        targets.push_back(Target(fs, kFiles + "/" + name));
    }
    fs.Erase(kSizes);
    fs.AddFile(kSizes, "1 1 a\n2 2 keep\n3 3 b\n4 4 c\n");
    {
        ClearSession session(fs, kFreedesktopTrash, Dirs(fs));
        for (const KillTarget& target : targets)
            EXPECT_EQ(session.Kill(target, kCutoff), KillResult::Removed);
    }
    EXPECT_EQ(fs.Content(kSizes), "2 2 keep\n");
    int reads = 0;
    int writes = 0;
    for (const test::CallRecord& call : fs.Calls()) {
        reads += call.call == FsCall::ReadSmallFile && call.path == kSizes;
        writes += call.call == FsCall::ReplaceSmallFile;
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(writes, 1);
}

TEST_F(ClearSessionTest, APartlyRemovedItemGoesBackWithItsTrashInfo) {
    struct Case {
        const char* label;
        std::function<void(MemoryFileSystem&)> make;
    };
    const std::string claimed = kClaims + "/*/files/old item";
    const Case cases[] = {
        {"a folder of another user",
         [](MemoryFileSystem& f) {
             f.AddFile(ItemPath() + "/theirs/file", "t");
             f.Chown(ItemPath() + "/theirs", 2000);
             f.Chmod(ItemPath() + "/theirs", 0555);
             f.AddFile(ItemPath() + "/mine", "m");
         }},
        {"a mounted file system",
         [](MemoryFileSystem& f) {
             f.AddFile(ItemPath() + "/mnt/file", "m");
             f.MountAt(ItemPath() + "/mnt");
         }},
        {"a file that will not go",
         [&](MemoryFileSystem& f) {
             f.AddFile(ItemPath() + "/stuck", "s");
             f.FailAt(FsCall::RemoveFile, claimed + "/stuck", FsCode::Failed);
         }},
        {"a top-level file that will not go",
         [&](MemoryFileSystem& f) {
             f.AddFile(ItemPath(), "s");
             f.FailAt(FsCall::RemoveFile, claimed, FsCode::AccessDenied);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        const std::string sizes = *local.Content(kSizes);
        const std::string info = *local.Content(InfoPath());
        c.make(local);
        const FileId id = local.Lstat(ItemPath())->id;

        EXPECT_EQ(KillOne(local), KillResult::NotRemoved);
        ASSERT_TRUE(local.Exists(ItemPath()));
        EXPECT_EQ(local.Lstat(ItemPath())->id, id);
        EXPECT_EQ(local.Content(InfoPath()), info);
        EXPECT_EQ(local.Content(kSizes), sizes);
        EXPECT_FALSE(local.Exists(kClaims));
    }
}

// While the item was away, another program trashed something under its name: the item
// goes back under a free name with its record, and the newcomer stays as it is.
TEST_F(ClearSessionTest, AnItemGoesBackUnderAFreeNameWhenItsOwnWasTaken) {
    fs.AddFile(ItemPath() + "/stuck", "s");
    fs.FailAt(FsCall::RemoveFile, kClaims + "/*/files/old item/stuck");
    fs.SetHook([this](FsCall call, const std::string& path) {
        if (call == FsCall::RemoveFile && path.ends_with("/stuck") && !fs.Exists(ItemPath())) {
            fs.AddFile(InfoPath(), InfoText("2024-03-05T10:00:00"));
            fs.AddFile(ItemPath(), "newcomer");
        }
    });

    EXPECT_EQ(KillOne(fs), KillResult::NotRemoved);
    EXPECT_EQ(fs.Content(ItemPath()), "newcomer");
    EXPECT_EQ(fs.Content(InfoPath()), InfoText("2024-03-05T10:00:00"));
    EXPECT_EQ(fs.Content(kFiles + "/old item.2/stuck"), "s");
    EXPECT_EQ(fs.Content(kInfo + "/old item.2.trashinfo"), InfoText("2024-01-15T10:00:00"));
    EXPECT_FALSE(fs.Exists(kClaims));
}

// A restore by another program while the clear runs: before the claim it wins and the
// item is not touched; after the claim it finds nothing, and nothing it could have put
// back is lost.
TEST_F(ClearSessionTest, ARestoreDuringTheClearNeverLosesWhatItRestores) {
    const auto make = [](MemoryFileSystem& f) {
        for (const char* part : {"/a/1", "/a/2", "/b/3", "/b/c/4", "/5"})
            f.AddFile(ItemPath() + part, part);
    };
    // The restore as other programs do it: the entry moves back, then its record goes.
    const auto restore = [](MemoryFileSystem& f) {
        if (!f.Rename(ItemPath(), kRestored)) return false;
        f.Erase(InfoPath());
        return true;
    };
    struct Case {
        const char* label;
        FsCall at;
        bool claimed;  // the restore comes after the claim
    };
    const Case cases[] = {
        {"before the record is claimed", FsCall::MoveEntry, false},
        {"while the walk runs", FsCall::RemoveFile, true},
        {"before the folders go", FsCall::RemoveEmptyDirectory, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        make(local);
        const auto original = TreeBelow(local, ItemPath());
        bool restored = false;
        bool tried = false;
        local.SetHook([&](FsCall call, const std::string&) {
            if (call == c.at && !tried) {
                tried = true;
                restored = restore(local);
            }
        });

        const KillResult result = KillOne(local);
        ASSERT_TRUE(tried);
        EXPECT_EQ(restored, !c.claimed);
        if (restored) {
            EXPECT_EQ(result, KillResult::AlreadyGone);
            EXPECT_EQ(TreeBelow(local, kRestored), original);
        } else {
            EXPECT_EQ(result, KillResult::Removed);
            EXPECT_FALSE(local.Exists(kRestored));
        }
        EXPECT_FALSE(local.Exists(ItemPath()));
        EXPECT_FALSE(local.Exists(InfoPath()));
        EXPECT_FALSE(local.Exists(kClaims));
    }
}

// Whatever call fails, with whatever answer: nothing outside the item is touched,
// nothing is left open, the answer never claims more than was done, another program
// never sees a .trashinfo without its entry, and the next session puts right what this
// one left.
TEST_F(ClearSessionTest, StaysHonestWhicheverCallFails) {
    struct Shape {
        const char* label;
        std::function<void(MemoryFileSystem&)> make;
    };
    const Shape shapes[] = {
        {"folder tree",
         [](MemoryFileSystem& f) {
             const std::string item = ItemPath();
             for (const char* dir : {"/a", "/a/b", "/a/b/c", "/d", "/d/e"}) {
                 f.AddFile(item + dir + "/one", "1");
                 f.AddFile(item + dir + "/two", "2", 0444);
             }
             f.AddDirectory(item + "/empty");
             f.AddSymlink(item + "/a/docs", "/home/u/docs");
             f.AddSymlink(item + "/d/file-link", kPrecious);
             f.AddFile(item + "/locked/inside", "x");
             f.Chmod(item + "/locked", 0500);
             f.Chmod(item + "/d/e", 0000);
             f.AddFile(item + "/top", "t");
         }},
        {"single file", [](MemoryFileSystem& f) { f.AddFile(ItemPath(), "f", 0400); }},
        {"link", [](MemoryFileSystem& f) { f.AddSymlink(ItemPath(), "/home/u/docs"); }},
    };
    for (const Shape& shape : shapes) {
        for (const std::optional<Moment> cutoff :
             {std::optional(kCutoff), std::optional<Moment>()}) {
            MemoryFileSystem clean{kUser};
            BuildTrash(clean);
            shape.make(clean);
            ASSERT_EQ(KillOne(clean, cutoff), KillResult::Removed);
            const std::size_t callCount = clean.CallCount();

            for (FsCode code : {FsCode::Failed, FsCode::AccessDenied, FsCode::NotFound,
                                FsCode::NotEmpty, FsCode::Exists, FsCode::Busy}) {
                for (std::size_t failing = 0; failing < callCount; ++failing) {
                    SCOPED_TRACE(std::string(shape.label) + (cutoff ? ", by age" : ", picked") +
                                 ", call " + std::to_string(failing) + " fails with " +
                                 std::to_string(static_cast<int>(code)));
                    MemoryFileSystem local{kUser};
                    BuildTrash(local);
                    shape.make(local);
                    const auto others = Others(local);
                    const auto tree = ItemTree(local);
                    local.FailCall(failing, code);

                    const KillResult result = KillOne(local, cutoff);

                    EXPECT_EQ(Others(local), others);
                    EXPECT_EQ(local.OpenHandles(), 0u);
                    ExpectNoGhost(local);
                    for (const test::CallRecord& call : local.Calls())
                        if (test::Mutates(call.call) && call.result == FsCode::Ok) {
                            EXPECT_TRUE(InItem(call.path) || call.path == InfoPath() ||
                                        call.path == kSizes || InClaims(call.path))
                                << call.path;
                        }
                    if (result == KillResult::Removed) {
                        EXPECT_FALSE(local.Exists(ItemPath()));
                    }
                    if (result == KillResult::AlreadyGone) {
                        // Only a call that wrongly answers "not found" can mislead it.
                        EXPECT_EQ(code, FsCode::NotFound);
                    }
                    if (local.Exists(ItemPath())) {
                        EXPECT_NE(result, KillResult::Removed);
                    }

                    Recover(local);
                    EXPECT_FALSE(local.Exists(kClaims));
                    ExpectNoGhost(local);
                    EXPECT_EQ(Others(local), others);
                    if (local.Exists(ItemPath())) {
                        EXPECT_NE(result, KillResult::Removed);
                        EXPECT_TRUE(local.Exists(InfoPath()));
                        // What is left of the item is part of what it was.
                        for (const auto& [path, line] : ItemTree(local)) {
                            EXPECT_TRUE(tree.contains(path)) << path;
                        }
                    }
                }
            }
        }
    }
}

// kill -9 at any point of a clear: what is left never shows another program a
// .trashinfo without its entry, and the next session puts the item back whole (what the
// walk had not removed yet) with its .trashinfo, or finishes dropping a record whose
// entry is gone; a later clear then removes the item.
TEST_F(ClearSessionTest, AKillAtAnyStepIsSettledByTheNextSession) {
    const auto make = [](MemoryFileSystem& f) {
        f.AddFile(ItemPath() + "/a/one", "1");
        f.AddFile(ItemPath() + "/a/b/two", "2", 0444);
        f.AddSymlink(ItemPath() + "/a/docs", "/home/u/docs");
        f.AddFile(ItemPath() + "/top", "t");
    };
    MemoryFileSystem clean{kUser};
    BuildTrash(clean);
    make(clean);
    ASSERT_EQ(KillOne(clean), KillResult::Removed);
    const std::size_t callCount = clean.CallCount();

    for (std::size_t step = 0; step <= callCount; ++step) {
        SCOPED_TRACE("killed before call " + std::to_string(step));
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        make(local);
        const auto others = Others(local);
        const auto tree = ItemTree(local);
        const std::string info = *local.Content(InfoPath());
        std::size_t calls = 0;
        local.SetHook([&](FsCall, const std::string&) {
            if (calls++ == step) local.Halt();
        });
        (void)KillOne(local);
        local.SetHook({});
        local.Resume();
        EXPECT_EQ(local.OpenHandles(), 0u);
        ExpectNoGhost(local);
        EXPECT_EQ(Others(local), others);

        Recover(local);
        EXPECT_FALSE(local.Exists(kClaims));
        ExpectNoGhost(local);
        EXPECT_EQ(Others(local), others);
        if (local.Exists(ItemPath())) {
            EXPECT_EQ(local.Content(InfoPath()), info);
            for (const auto& [path, line] : ItemTree(local)) {
                EXPECT_TRUE(tree.contains(path)) << path;
            }
            EXPECT_EQ(KillOne(local), KillResult::Removed);
        }
        EXPECT_FALSE(local.Exists(ItemPath()));
        EXPECT_FALSE(local.Exists(InfoPath()));
        EXPECT_FALSE(local.Exists(kClaims));
    }
}

// A cache rewrite killed before its rename leaves its temporary file in the claim folder;
// the next session takes it away, and with it the folder.
TEST_F(ClearSessionTest, ATemporaryFileLeftByAKilledRewriteIsRemoved) {
    fs.AddFile(kClaims + "/.directorysizes.4242.0.1f", "half written");
    fs.AddFile(ItemPath(), "x");
    const auto others = Others(fs);
    Recover(fs);
    EXPECT_FALSE(fs.Exists(kClaims));
    EXPECT_EQ(Others(fs), others);
}

// Two clears on one trash at once: an item the other took is gone by someone else's
// hand, not a failure, and a running session's claim folder is not put back by the other.
TEST_F(ClearSessionTest, TwoSessionsAtOnceLeaveEachOthersItemsAlone) {
    fs.AddFile(ItemPath() + "/a/one", "1");
    fs.AddFile(ItemPath() + "/a/two", "2");
    fs.AddFile(kFiles + "/second", "2nd");
    fs.AddFile(kInfo + "/second.trashinfo", InfoText("2024-01-20T10:00:00"));
    const KillTarget first = Target(fs, ItemPath());
    const KillTarget second = Target(fs, kFiles + "/second");

    ClearSession other(fs, kFreedesktopTrash, Dirs(fs));
    std::optional<KillResult> otherFirst;
    std::optional<KillResult> otherSecond;
    fs.SetHook([&](FsCall call, const std::string& path) {
        if (call == FsCall::RemoveFile && InClaims(path) && !otherFirst) {
            otherFirst = other.Kill(first, kCutoff);
            otherSecond = other.Kill(second, kCutoff);
        }
    });
    {
        ClearSession session(fs, kFreedesktopTrash, Dirs(fs));
        EXPECT_EQ(session.Kill(first, kCutoff), KillResult::Removed);
        EXPECT_EQ(session.Kill(second, kCutoff), KillResult::AlreadyGone);
    }
    EXPECT_EQ(otherFirst, KillResult::AlreadyGone);
    EXPECT_EQ(otherSecond, KillResult::Removed);
    EXPECT_FALSE(fs.Exists(ItemPath()));
    EXPECT_FALSE(fs.Exists(kFiles + "/second"));
}

// The user's own pick: the date is no reason to refuse, and a missing .trashinfo or
// info/ is no obstacle.
TEST_F(ClearSessionTest, APickedItemGoesWhateverItsDate) {
    struct Case {
        const char* label;
        std::optional<std::string> info;  // nullopt: no .trashinfo
        bool noInfoFolder = false;
        bool infoIsLink = false;
    };
    const Case cases[] = {
        {.label = "deleted after the cutoff", .info = InfoText("2024-03-02T09:00:00")},
        {.label = "no DeletionDate", .info = "[Trash Info]\nPath=/home/u/docs/old\n"},
        {.label = "unreadable date", .info = InfoText("last Tuesday")},
        {.label = "too large to read",
         .info = InfoText("2020-01-01T00:00:00") + std::string(5 << 20, '#')},
        {.label = "no .trashinfo", .info = std::nullopt},
        {.label = "no info folder", .info = std::nullopt, .noInfoFolder = true},
        {.label = ".trashinfo is a link", .info = std::nullopt, .infoIsLink = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        local.AddFile(ItemPath() + "/sub/content", "c");
        local.Erase(InfoPath());
        if (c.info) local.AddFile(InfoPath(), *c.info);
        if (c.noInfoFolder) local.Erase(kInfo);
        if (c.infoIsLink) {
            local.AddFile("/home/u/elsewhere.trashinfo", InfoText("2020-01-01T00:00:00"));
            local.AddSymlink(InfoPath(), "/home/u/elsewhere.trashinfo");
        }
        const auto others = Others(local);

        EXPECT_EQ(KillOne(local, std::nullopt), KillResult::Removed);
        EXPECT_FALSE(local.Exists(ItemPath()));
        EXPECT_FALSE(local.Exists(InfoPath()));
        EXPECT_EQ(local.Content(kSizes), "8192 1705284001 other\n");
        EXPECT_EQ(Others(local), others);  // a linked .trashinfo's target stays
        EXPECT_EQ(local.OpenHandles(), 0u);
    }
}

TEST_F(ClearSessionTest, APickedItemKeepsEveryOtherCheck) {
    struct Case {
        const char* label;
        std::string storePath = ItemPath();
        std::function<void(MemoryFileSystem&)> change = {};  // after the list was read
        KillResult expected = KillResult::NotRemoved;
    };
    const Case cases[] = {
        {.label = "beside files/", .storePath = kTrash + "/old item"},
        {.label = "inside info/", .storePath = InfoPath()},
        {.label = "climbing out", .storePath = kFiles + "/../info"},
        {.label = "two levels down", .storePath = ItemPath() + "/content"},
        {.label = "a trash not given", .storePath = "/other/Trash/files/old item"},
        {.label = "replaced since listed",
         .change =
             [](MemoryFileSystem& f) {
                 f.Erase(ItemPath());
                 f.AddFile(ItemPath() + "/content", "trashed again");
             }},
        {.label = "info folder that will not open",
         .change =
             [](MemoryFileSystem& f) {
                 f.FailAt(FsCall::OpenChildDirectory, kInfo, FsCode::AccessDenied);
             }},
        {.label = "info folder is a link",
         .change =
             [](MemoryFileSystem& f) {
                 f.Rename(kInfo, kTrash + "/real-info");
                 f.AddSymlink(kInfo, kTrash + "/real-info");
             }},
        {.label = "already gone",
         .change = [](MemoryFileSystem& f) { f.Erase(ItemPath()); },
         .expected = KillResult::AlreadyGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        local.AddFile(ItemPath() + "/content", "c");
        const KillTarget target{.storePath = c.storePath,
                                .listed = StampOf(*local.Lstat(ItemPath()))};
        if (c.change) c.change(local);
        const auto before = local.Snapshot();

        EXPECT_EQ(KillOne(local, target, std::nullopt), c.expected);
        EXPECT_EQ(local.Snapshot(), before);
        EXPECT_EQ(local.OpenHandles(), 0u);
    }
}

}  // namespace
}  // namespace varnelo
