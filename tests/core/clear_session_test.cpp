#include "core/clear_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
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

    // The item as a list reading it now would show it: the entry, and its record's date
    // when the record is a regular file small enough to read.
    static KillTarget Target(const MemoryFileSystem& on, const std::string& path) {
        const std::optional<EntryStatus> status = on.Lstat(path);
        const std::string info =
            kInfo + "/" + kFreedesktopTrash.recordName(path.substr(path.rfind('/') + 1));
        const std::optional<EntryStatus> infoStatus = on.Lstat(info);
        std::optional<Moment> deletedAt;
        if (infoStatus && infoStatus->kind == EntryKind::File &&
            on.Content(info)->size() <= kFreedesktopTrash.recordLimit)
            deletedAt = kFreedesktopTrash.deletedAt(*on.Content(info));
        return {.storePath = path,
                .listed = status ? StampOf(*status) : EntryStamp{},
                .listedDeletedAt = deletedAt};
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

    // Another program finds no .trashinfo without its entry; while a session holds the
    // entry, or a killed one left it in its claim folder, the record keeps its name.
    enum class Held { Allowed, No };
    static void ExpectNoGhost(const MemoryFileSystem& on, Held held = Held::No) {
        if (!on.Exists(InfoPath()) || on.Exists(ItemPath())) return;
        const bool claimed = std::ranges::any_of(on.Snapshot(), [](const auto& entry) {
            return InClaims(entry.first) && entry.first.ends_with("/files/old item");
        });
        EXPECT_TRUE(held == Held::Allowed && claimed);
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

// No other program can reach what is being removed: the entry is in the claim folder
// before anything in it is touched or its record is read, and the record, which never
// moves, keeps the name reserved until everything below the entry is gone.
TEST_F(ClearSessionTest, ClaimsTheEntryFirstAndDropsTheRecordOnlyOnceItsContentIsGone) {
    fs.AddFile(ItemPath() + "/a/b", "b");

    EXPECT_EQ(KillOne(fs), KillResult::Removed);
    std::optional<std::size_t> entryClaim, recordRead, firstRemoval, lastContentRemoval,
        recordRemoval, entryRemoval;
    const auto& calls = fs.Calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const test::CallRecord& call = calls[i];
        EXPECT_FALSE(call.call == FsCall::MoveEntry && call.path == InfoPath());
        if (call.call == FsCall::MoveEntry && call.path == ItemPath()) entryClaim = i;
        if (call.call == FsCall::ReadSmallFile && call.path == InfoPath()) recordRead = i;
        if (call.call == FsCall::RemoveFile && call.path == InfoPath()) recordRemoval = i;
        const bool removal =
            call.call == FsCall::RemoveFile || call.call == FsCall::RemoveEmptyDirectory;
        if (removal && InClaims(call.path) && call.path.ends_with("/files/old item")) {
            entryRemoval = i;
        } else if (removal && InClaims(call.path) &&
                   call.path.find("/files/old item/") != std::string::npos) {
            if (!firstRemoval) firstRemoval = i;
            lastContentRemoval = i;
        }
        if (test::Mutates(call.call) && call.result == FsCode::Ok) {
            EXPECT_TRUE(call.path == InfoPath() || call.path == ItemPath() || InClaims(call.path) ||
                        call.path == kSizes)
                << call.path;
        }
    }
    ASSERT_TRUE(entryClaim && recordRead && firstRemoval && lastContentRemoval && recordRemoval &&
                entryRemoval);
    EXPECT_LT(*entryClaim, *recordRead);
    EXPECT_LT(*recordRead, *firstRemoval);
    EXPECT_LT(*lastContentRemoval, *recordRemoval);
    EXPECT_LT(*recordRemoval, *entryRemoval);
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
        KillTarget target = Target(fs, ItemPath());
        target.storePath = c.storePath;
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

// The record read after the claim must be the one the list showed, still before the
// cutoff: the item may have been restored and trashed anew since (a rename keeps the
// inode), and only its record tells.
TEST_F(ClearSessionTest, NeedsTheListedRecordStillGivingAnOldDate) {
    const std::string listedOld = InfoText("2024-01-15T10:00:00");
    struct Case {
        const char* label;
        std::string listed = InfoText("2024-01-15T10:00:00");  // the record the list read
        std::optional<std::string> now;                        // at the clear; nullopt: no record
        KillResult expected = KillResult::NotRemoved;
        bool infoIsLink = false;
    };
    const Case cases[] = {
        {.label = "as listed, a second before the cutoff",
         .listed = InfoText("2024-02-29T23:59:59"),
         .now = InfoText("2024-02-29T23:59:59"),
         .expected = KillResult::Removed},
        {.label = "trashed again with a newer date", .now = InfoText("2024-03-02T09:00:00")},
        {.label = "trashed again, still old", .now = InfoText("2023-06-01T09:00:00")},
        {.label = "no DeletionDate", .now = "[Trash Info]\nPath=/home/u/docs/old\n"},
        {.label = "unreadable date", .now = InfoText("last Tuesday")},
        {.label = "date outside the group", .now = "[Other]\nDeletionDate=2024-01-15T10:00:00\n"},
        {.label = "larger than a real one can be",
         .now = InfoText("2024-01-15T10:00:00") + std::string(65 << 10, '#')},
        {.label = "a link to the listed one", .now = std::nullopt, .infoIsLink = true},
        // A program emptying the trash drops the record; the entry is one the list showed
        // as old, and without its record nothing would keep another item off its name.
        {.label = "dropped by another program",
         .now = std::nullopt,
         .expected = KillResult::Removed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        local.AddFile(ItemPath() + "/content", "c");
        local.Erase(InfoPath());
        local.AddFile(InfoPath(), c.listed);
        const KillTarget listed = Target(local, ItemPath());
        local.Erase(InfoPath());
        if (c.now) local.AddFile(InfoPath(), *c.now);
        if (c.infoIsLink) {
            local.AddFile("/home/u/old.trashinfo", listedOld);
            local.AddSymlink(InfoPath(), "/home/u/old.trashinfo");
        }
        const auto before = local.Snapshot();

        EXPECT_EQ(KillOne(local, listed), c.expected);
        if (c.expected == KillResult::NotRemoved) {
            EXPECT_EQ(local.Snapshot(), before);
        } else {
            EXPECT_FALSE(local.Exists(ItemPath()));
            EXPECT_FALSE(local.Exists(InfoPath()));
        }
        EXPECT_FALSE(local.Exists(kClaims));
    }
}

// A cutoff is only applied to an item the list showed as older: the scan hands over no
// other, and nothing else is looked at.
TEST_F(ClearSessionTest, ByAgeTakesOnlyAnItemListedAsOld) {
    fs.AddFile(ItemPath(), "x");
    KillTarget target = Target(fs, ItemPath());
    for (const std::optional<Moment> listed : {std::optional<Moment>(), std::optional(kCutoff)}) {
        target.listedDeletedAt = listed;
        const std::size_t callsBefore = fs.CallCount();
        EXPECT_EQ(KillOne(fs, target), KillResult::NotRemoved);
        EXPECT_EQ(fs.CallCount(), callsBefore);
    }
}

// An entry that went before the clear reached it leaves a .trashinfo that other
// programs would list as an item with nothing behind it; it goes too, when it is still the
// listed record and no other session holds the entry.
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
        {.label = "entry held by another session",
         .remove =
             [](MemoryFileSystem& f) {
                 f.AddDirectory(kClaims, 0700);
                 f.AddDirectory(kClaims + "/run-0123456789abcdef", 0700);
                 f.AddDirectory(kClaims + "/run-0123456789abcdef/files", 0700);
                 f.Rename(ItemPath(), kClaims + "/run-0123456789abcdef/files/old item");
             },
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

        {
            ClearSession session(local, kFreedesktopTrash, Dirs(local));
            // Opening the trash directory settles what a killed run left; the other session
            // here is taken for a running one by holding its lock.
            std::optional<ScopedDir> held;
            if (local.Exists(kClaims + "/run-0123456789abcdef")) {
                const DirHandle run =
                    local.OpenDirectory(kClaims + "/run-0123456789abcdef").value();
                held.emplace(local, run);
                ASSERT_TRUE(local.TryLock(run).ok());
            }
            EXPECT_EQ(session.Kill(target, kCutoff), KillResult::AlreadyGone);
        }
        EXPECT_EQ(local.Exists(InfoPath()), !c.infoDropped);
        if (c.infoDropped) {
            EXPECT_EQ(local.Content(kSizes), "8192 1705284001 other\n");
        }
        EXPECT_EQ(Others(local), others);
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

// Once its record is dropped, the last step of a file's removal cannot go back: should it
// fail, the entry waits in the claim folder, and the next session, finding no record,
// finishes the removal. The report never counts it as removed.
TEST_F(ClearSessionTest, AFileThatWillNotGoOnceItsRecordIsDroppedIsRemovedByTheNextSession) {
    fs.AddFile(ItemPath(), "s");
    fs.FailAt(FsCall::RemoveFile, kClaims + "/*/files/old item", FsCode::AccessDenied);
    const auto others = Others(fs);

    EXPECT_EQ(KillOne(fs), KillResult::NotRemoved);
    EXPECT_FALSE(fs.Exists(InfoPath()));
    EXPECT_FALSE(fs.Exists(ItemPath()));
    EXPECT_EQ(std::ranges::count_if(
                  fs.Snapshot(),
                  [](const auto& entry) { return entry.first.ends_with("/files/old item"); }),
              1);

    fs.ClearFaults();
    Recover(fs);
    EXPECT_FALSE(fs.Exists(kClaims));
    EXPECT_EQ(Others(fs), others);
}

// Another program trashing a file of the same name (it reserves the name by making the
// .trashinfo exclusively, then renames its file onto files/, as gio, trash-cli and KIO
// do) never gets the name while the item is away, and never has its own file paired with
// the old record, whenever it tries.
TEST_F(ClearSessionTest, NoOtherProgramGetsTheNameWhileTheItemIsAway) {
    const auto make = [](MemoryFileSystem& f) {
        f.AddFile(ItemPath() + "/a/one", "1");
        f.AddFile(ItemPath() + "/two", "2");
        f.AddFile("/home/u/docs/old item", "newcomer");
    };
    const std::string newRecord = InfoText("2024-12-13T10:00:00");
    // The trasher: the record only where none stands, then the file onto the entry's name
    // (a rename that would replace a file standing there).
    const auto trash = [&](MemoryFileSystem& f) {
        if (f.Exists(InfoPath())) return false;
        f.AddFile(InfoPath(), newRecord);
        if (f.Exists(ItemPath()) && f.Lstat(ItemPath())->kind == EntryKind::Directory) {
            f.Erase(InfoPath());
            return false;
        }
        f.Erase(ItemPath());
        return f.Rename("/home/u/docs/old item", ItemPath());
    };
    MemoryFileSystem clean{kUser};
    BuildTrash(clean);
    make(clean);
    ASSERT_EQ(KillOne(clean), KillResult::Removed);
    const std::size_t callCount = clean.CallCount();

    for (std::size_t step = 0; step < callCount; ++step) {
        SCOPED_TRACE("trashed before call " + std::to_string(step));
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        make(local);
        const KillTarget listed = Target(local, ItemPath());
        std::size_t calls = 0;
        bool trashed = false;
        local.SetHook([&](FsCall, const std::string&) {
            if (calls++ >= step && !trashed) trashed = trash(local);
        });

        EXPECT_EQ(KillOne(local, listed), KillResult::Removed);
        local.SetHook({});
        if (!trashed) trashed = trash(local);
        ASSERT_TRUE(trashed);
        EXPECT_EQ(local.Content(ItemPath()), "newcomer");
        EXPECT_EQ(local.Content(InfoPath()), newRecord);
        EXPECT_FALSE(local.Exists(kClaims));
        // The next clear leaves the newcomer: its record is its own.
        EXPECT_EQ(KillOne(local, listed), KillResult::NotRemoved);
        EXPECT_EQ(local.Content(ItemPath()), "newcomer");
    }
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

// Restored (by a rename, which keeps the inode and birth time) and trashed again with a new
// record just before the claim: the entry is the listed object, its record is not.
TEST_F(ClearSessionTest, AnItemRestoredAndTrashedAgainMeanwhileStays) {
    fs.AddFile(ItemPath() + "/content", "c");
    const KillTarget listed = Target(fs, ItemPath());
    const std::string newRecord = InfoText("2024-12-13T10:00:00");
    bool done = false;
    fs.SetHook([&](FsCall call, const std::string& path) {
        if (done || call != FsCall::MoveEntry || path != ItemPath()) return;
        done = true;
        ASSERT_TRUE(fs.Rename(ItemPath(), kRestored));
        fs.Erase(InfoPath());
        fs.AddFile(InfoPath(), newRecord);
        ASSERT_TRUE(fs.Rename(kRestored, ItemPath()));
    });

    EXPECT_EQ(KillOne(fs, listed), KillResult::NotRemoved);
    ASSERT_TRUE(done);
    EXPECT_EQ(fs.Lstat(ItemPath())->id, listed.listed.id);
    EXPECT_EQ(fs.Content(ItemPath() + "/content"), "c");
    EXPECT_EQ(fs.Content(InfoPath()), newRecord);
    EXPECT_FALSE(fs.Exists(kClaims));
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
                    ExpectNoGhost(local, Held::Allowed);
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

// kill -9 at any point of a clear, and again at any point of the next session's settling:
// a record never loses its entry (while a session holds the entry, the record keeps its
// name), and the session after puts the item back whole (what the walk had not removed yet)
// with its .trashinfo, or finishes the removal it had begun; a later clear then removes the
// item. The item either can be removed, or holds a file that will not go and so goes back.
TEST_F(ClearSessionTest, AKillAtAnyStepIsSettledByTheNextSession) {
    struct Shape {
        const char* label;
        std::function<void(MemoryFileSystem&)> make;
    };
    const Shape shapes[] = {
        {"removable",
         [](MemoryFileSystem& f) {
             f.AddFile(ItemPath() + "/a/one", "1");
             f.AddFile(ItemPath() + "/a/b/two", "2", 0444);
             f.AddSymlink(ItemPath() + "/a/docs", "/home/u/docs");
             f.AddFile(ItemPath() + "/top", "t");
         }},
        {"going back",
         [](MemoryFileSystem& f) {
             f.AddFile(ItemPath() + "/a/one", "1");
             f.AddFile(ItemPath() + "/stuck", "s");
             f.FailAt(FsCall::RemoveFile, kClaims + "/*/files/old item/stuck");
         }},
    };
    // Runs `run` on on, killed before its call `step`; a step past its calls kills nothing.
    const auto killedAt = [](MemoryFileSystem& on, std::size_t step, const auto& run) {
        std::size_t calls = 0;
        on.SetHook([&](FsCall, const std::string&) {
            if (calls++ == step) on.Halt();
        });
        run();
        on.SetHook({});
        on.Resume();
        return calls;
    };
    for (const Shape& shape : shapes) {
        MemoryFileSystem clean{kUser};
        BuildTrash(clean);
        shape.make(clean);
        (void)KillOne(clean);
        const std::size_t callCount = clean.CallCount();

        for (std::size_t step = 0; step <= callCount; ++step) {
            // Settling killed at every one of its own steps, then settled whole.
            for (std::size_t settleStep = 0;; ++settleStep) {
                SCOPED_TRACE(std::string(shape.label) + ", killed before call " +
                             std::to_string(step) + ", settling killed before call " +
                             std::to_string(settleStep));
                MemoryFileSystem local{kUser};
                BuildTrash(local);
                shape.make(local);
                const auto others = Others(local);
                const auto tree = ItemTree(local);
                const std::string info = *local.Content(InfoPath());
                (void)killedAt(local, step, [&] { (void)KillOne(local); });
                EXPECT_EQ(local.OpenHandles(), 0u);
                ExpectNoGhost(local, Held::Allowed);
                EXPECT_EQ(Others(local), others);

                const std::size_t settleCalls =
                    killedAt(local, settleStep, [&] { Recover(local); });
                ExpectNoGhost(local, Held::Allowed);
                EXPECT_EQ(Others(local), others);

                local.ClearFaults();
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
                if (settleStep >= settleCalls) break;
            }
        }
    }
}

// A cache rewrite killed before its rename leaves its temporary file in the claim folder;
// the next session takes it away, and with it the folder.
TEST_F(ClearSessionTest, ATemporaryFileLeftByAKilledRewriteIsRemoved) {
    fs.AddDirectory(kClaims, 0700);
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
        KillTarget target = Target(local, ItemPath());
        target.storePath = c.storePath;
        if (c.change) c.change(local);
        const auto before = local.Snapshot();

        EXPECT_EQ(KillOne(local, target, std::nullopt), c.expected);
        EXPECT_EQ(local.Snapshot(), before);
        EXPECT_EQ(local.OpenHandles(), 0u);
    }
}

// The claim folder is the program's own or it is not used: a link, a file, a mount point,
// a folder of another user or one others may enter loses nothing, its trash directory is
// not cleared, and the session names it.
TEST_F(ClearSessionTest, LeavesATrashWhoseClaimFolderIsNotTheProgramsOwn) {
    struct Case {
        const char* label;
        std::function<void(MemoryFileSystem&)> make;
    };
    const std::string run = kClaims + "/run-0123456789abcdef";
    const Case cases[] = {
        {"a link to another folder",
         [](MemoryFileSystem& f) {
             f.AddFile("/home/u/elsewhere/run-0123456789abcdef/files/x", "x");
             f.AddFile("/home/u/elsewhere/mine", "m");
             f.AddSymlink(kClaims, "/home/u/elsewhere");
         }},
        {"a file", [](MemoryFileSystem& f) { f.AddFile(kClaims, "notes"); }},
        {"another file system mounted there",
         [&](MemoryFileSystem& f) {
             f.AddFile(run + "/files/x", "x");
             f.Chmod(kClaims, 0700);
             f.MountAt(kClaims);
         }},
        {"a bind mount of another folder",
         [&](MemoryFileSystem& f) {
             f.AddFile(run + "/files/x", "x");
             f.Chmod(kClaims, 0700);
             f.MountAt(kClaims, true);
         }},
        {"another user's",
         [&](MemoryFileSystem& f) {
             f.AddFile(run + "/files/x", "x");
             f.Chmod(kClaims, 0700);
             f.Chown(kClaims, 0);
         }},
        {"open to others",
         [&](MemoryFileSystem& f) {
             f.AddFile(run + "/files/x", "x");
             f.Chmod(kClaims, 0777);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        local.AddFile(ItemPath(), "old");
        c.make(local);
        const auto before = local.Snapshot();

        ClearSession session(local, kFreedesktopTrash, Dirs(local));
        session.RecoverInterrupted();
        EXPECT_EQ(session.Kill(Target(local, ItemPath()), kCutoff), KillResult::NotRemoved);
        EXPECT_EQ(session.ForeignClaimFolders(), std::vector<std::string>{kClaims});
        EXPECT_EQ(local.Snapshot(), before);
    }
}

// The next session settles a killed run from what it finds: an entry whose record is in
// place goes back, one whose record was dropped is removed; a run of an earlier version,
// which moved the record first, gets its record back before its entry.
TEST_F(ClearSessionTest, SettlesEachStateAKilledRunLeaves) {
    const std::string run = kClaims + "/run-0123456789abcdef";
    struct Case {
        const char* label;
        std::function<void(MemoryFileSystem&)> make;
        bool back;  // else gone, record and all
    };
    const Case cases[] = {
        {"claimed, record in place",
         [&](MemoryFileSystem& f) { f.AddFile(run + "/files/old item/a", "a"); }, true},
        {"claimed, record dropped",
         [&](MemoryFileSystem& f) {
             f.AddFile(run + "/files/old item/a", "a");
             f.Erase(InfoPath());
         },
         false},
        {"emptied, record dropped",
         [&](MemoryFileSystem& f) {
             f.AddDirectory(run + "/files/old item");
             f.Erase(InfoPath());
         },
         false},
        {"earlier version: record and entry claimed",
         [&](MemoryFileSystem& f) {
             f.AddFile(run + "/files/old item/a", "a");
             f.AddDirectory(run + "/info", 0700);
             f.Rename(InfoPath(), run + "/info/old item.trashinfo");
         },
         true},
        {"earlier version: record claimed, entry not yet",
         [&](MemoryFileSystem& f) {
             f.AddFile(ItemPath() + "/a", "a");
             f.AddDirectory(run + "/info", 0700);
             f.Rename(InfoPath(), run + "/info/old item.trashinfo");
         },
         true},
        {"earlier version: entry removed, record left",
         [&](MemoryFileSystem& f) {
             f.AddDirectory(run + "/info", 0700);
             f.Rename(InfoPath(), run + "/info/old item.trashinfo");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem local{kUser};
        BuildTrash(local);
        local.Chmod(kTrash, 0700);
        local.AddDirectory(kClaims, 0700);
        local.AddDirectory(run, 0700);
        local.AddDirectory(run + "/files", 0700);
        const std::string info = *local.Content(InfoPath());
        c.make(local);
        const auto others = Others(local);

        Recover(local);
        EXPECT_FALSE(local.Exists(kClaims));
        EXPECT_EQ(Others(local), others);
        if (c.back) {
            EXPECT_EQ(local.Content(ItemPath() + "/a"), "a");
            EXPECT_EQ(local.Content(InfoPath()), info);
        } else {
            EXPECT_FALSE(local.Exists(ItemPath()));
            EXPECT_FALSE(local.Exists(InfoPath()));
        }
    }
}

// Only what has the shape a session writes is settled; anything else in the claim folder
// stays as it is, whoever put it there.
TEST_F(ClearSessionTest, LeavesWhatNoSessionWroteInTheClaimFolder) {
    const std::string run = kClaims + "/run-0123456789abcdef";
    fs.AddDirectory(kClaims, 0700);
    fs.AddFile(kClaims + "/notes.txt", "the user's own");
    fs.AddFile(kClaims + "/misc/file", "f");
    fs.AddFile(kClaims + "/run-1/files/x", "not a run's name");
    const auto addRun = [&](const std::string& name) {
        fs.AddDirectory(kClaims + "/" + name, 0700);
        fs.AddDirectory(kClaims + "/" + name + "/files", 0700);
    };
    addRun("run-aaaaaaaaaaaaaaaa");
    fs.AddFile(kClaims + "/run-aaaaaaaaaaaaaaaa/files/theirs", "another user's run");
    fs.Chown(kClaims + "/run-aaaaaaaaaaaaaaaa", 0);
    fs.AddFile("/home/u/elsewhere/y", "y");
    fs.AddDirectory(kClaims + "/run-bbbbbbbbbbbbbbbb", 0700);
    fs.AddSymlink(kClaims + "/run-bbbbbbbbbbbbbbbb/files", "/home/u/elsewhere");
    // An earlier version's record that is no record of its own.
    addRun("run-cccccccccccccccc");
    fs.AddDirectory(kClaims + "/run-cccccccccccccccc/info", 0700);
    fs.AddFile(kClaims + "/run-cccccccccccccccc/info/bare.trashinfo",
               InfoText("2020-01-01T00:00:00"));
    fs.Chown(kClaims + "/run-cccccccccccccccc/info/bare.trashinfo", 0);
    fs.AddFile(kClaims + "/run-cccccccccccccccc/files/big", "an entry beside no real record");
    fs.AddFile(kClaims + "/run-cccccccccccccccc/info/big.trashinfo",
               InfoText("2020-01-01T00:00:00") + std::string(65 << 10, '#'));
    fs.AddFile(kClaims + "/.directorysizes.4242.0.1f", "another user's");
    fs.Chown(kClaims + "/.directorysizes.4242.0.1f", 0);
    fs.AddFile(kFiles + "/bare", "an entry without a record");
    const auto before = fs.Snapshot();

    Recover(fs);
    EXPECT_EQ(fs.Snapshot(), before);
}

}  // namespace
}  // namespace varnelo
