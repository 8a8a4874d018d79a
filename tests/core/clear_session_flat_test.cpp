#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clear_session.h"
#include "core/file_system.h"
#include "core/trash_layout.h"
#include "tests/support/memory_file_system.h"

namespace varnelo {
namespace {

using test::FsCall;
using test::MemoryFileSystem;

// A trash that keeps each entry "$R<id>" and its record "$I<id>" side by side in the trash
// directory itself, as a Recycle Bin folder does, with the claim folder beside them too.
std::string FlatRecordName(std::string_view entry) {
    if (entry.size() <= 2 || !entry.starts_with("$R")) return {};
    return "$I" + std::string(entry.substr(2));
}

std::string FlatEntryName(std::string_view record) {
    if (record.size() <= 2 || !record.starts_with("$I")) return {};
    return "$R" + std::string(record.substr(2));
}

const TrashLayout kFlatTrash = {
    .separator = '/',
    .entryFolder = "",
    .recordFolder = "",
    .claimFolder = "$Claims",
    .recordLimit = 64 << 10,
    .recordName = FlatRecordName,
    .entryNameOfRecord = FlatEntryName,
    .deletedAt = kFreedesktopTrash.deletedAt,  // the records here are .trashinfo texts
    .sizeCache = "",
};

constexpr std::uint32_t kUser = 1000;
const std::string kBin = "/vol/$Recycle.Bin/S-1-5-21-1";
const std::string kEntry = kBin + "/$Rold";
const std::string kRecord = kBin + "/$Iold";
const std::string kClaims = kBin + "/$Claims";
const Moment kCutoff = Day{std::chrono::year{2024} / std::chrono::March / 1};

std::string Record(const std::string& date) {
    return "[Trash Info]\nPath=/vol/docs/old\nDeletionDate=" + date + "\n";
}
const std::string kOldRecord = Record("2024-01-15T10:00:00");

bool Below(const std::string& path, const std::string& dir) {
    return path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/';
}
bool InItem(const std::string& path) { return path == kEntry || Below(path, kEntry); }
bool InClaims(const std::string& path) { return path == kClaims || Below(path, kClaims); }

// The bin with a newer item and what else such a folder holds; the old item is made by each
// case.
void BuildBin(MemoryFileSystem& on) {
    on.AddDirectory(kBin, 0700);
    on.AddFile(kRecord, kOldRecord);
    on.AddFile(kBin + "/$Rnew", "new");
    on.AddFile(kBin + "/$Inew", Record("2024-03-10T08:00:00"));
    on.AddFile(kBin + "/desktop.ini", "[.ShellClassInfo]");
    on.AddFile("/vol/docs/precious", "keep");
}

// Everything but the old item, its record and the claim folder.
std::map<std::string, std::string> Others(const MemoryFileSystem& on) {
    std::map<std::string, std::string> all = on.Snapshot();
    std::erase_if(all, [](const auto& entry) {
        return InItem(entry.first) || entry.first == kRecord || InClaims(entry.first);
    });
    return all;
}

std::map<std::string, std::string> ItemTree(const MemoryFileSystem& on) {
    std::map<std::string, std::string> tree;
    for (const auto& [path, line] : on.Snapshot())
        if (InItem(path)) tree[path] = line;
    return tree;
}

std::vector<TrashDirRef> Dirs(const MemoryFileSystem& on) { return {{kBin, on.Lstat(kBin)->id}}; }

KillTarget Target(const MemoryFileSystem& on, const std::string& path = kEntry) {
    const std::optional<EntryStatus> status = on.Lstat(path);
    const std::optional<std::string> record = on.Content(kRecord);
    return {.storePath = path,
            .listed = status ? StampOf(*status) : EntryStamp{},
            .listedDeletedAt = record ? kFlatTrash.deletedAt(*record) : std::nullopt};
}

KillResult KillOne(MemoryFileSystem& on, std::optional<Moment> cutoff = kCutoff) {
    ClearSession session(on, kFlatTrash, Dirs(on));
    return session.Kill(Target(on), cutoff);
}

void Recover(MemoryFileSystem& on) {
    ClearSession session(on, kFlatTrash, Dirs(on));
    session.RecoverInterrupted();
}

// Another program finds no record without its entry; while a session holds the entry, or
// a killed one left it in its claim folder, the record keeps its name.
enum class Held { Allowed, No };
void ExpectNoGhost(const MemoryFileSystem& on, Held held = Held::No) {
    if (!on.Exists(kRecord) || on.Exists(kEntry)) return;
    const bool claimed = std::ranges::any_of(on.Snapshot(), [](const auto& entry) {
        return InClaims(entry.first) && entry.first.ends_with("/$Rold");
    });
    EXPECT_TRUE(held == Held::Allowed && claimed);
}

struct Shape {
    const char* label;
    std::function<void(MemoryFileSystem&)> make;
};

const Shape kShapes[] = {
    {"file", [](MemoryFileSystem& f) { f.AddFile(kEntry, "x", 0444); }},
    {"folder tree",
     [](MemoryFileSystem& f) {
         f.AddFile(kEntry + "/a/b/one", "1");
         f.AddFile(kEntry + "/a/two", "2", 0444);
         f.AddFile(kEntry + "/$Inner", "looks like a record");
         f.AddSymlink(kEntry + "/a/docs", "/vol/docs");
         f.AddDirectory(kEntry + "/empty");
     }},
    {"link", [](MemoryFileSystem& f) { f.AddSymlink(kEntry, "/vol/docs"); }},
};

TEST(FlatClearSessionTest, RemovesTheItemAndItsRecordAndNothingBeside) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.label);
        for (const std::optional<Moment> cutoff :
             {std::optional(kCutoff), std::optional<Moment>()}) {
            MemoryFileSystem local{kUser};
            BuildBin(local);
            shape.make(local);
            const auto others = Others(local);

            EXPECT_EQ(KillOne(local, cutoff), KillResult::Removed);
            EXPECT_FALSE(local.Exists(kEntry));
            EXPECT_FALSE(local.Exists(kRecord));
            EXPECT_FALSE(local.Exists(kClaims));
            EXPECT_EQ(Others(local), others);
            EXPECT_EQ(local.OpenHandles(), 0u);
        }
    }
}

// Records, the claim folder and anything else in the folder are not entries.
TEST(FlatClearSessionTest, RemovesOnlyEntriesDirectlyInTheFolder) {
    MemoryFileSystem fs{kUser};
    BuildBin(fs);
    fs.AddFile(kEntry + "/$Rinner", "i");
    fs.AddFile(kClaims + "/run-1/$Rleft", "left by a run");
    const std::string paths[] = {
        kBin,
        kBin + "/",
        kRecord,
        kBin + "/desktop.ini",
        kClaims,
        kClaims + "/run-1",
        kClaims + "/run-1/$Rleft",
        kEntry + "/$Rinner",
        kBin + "/$R",
        kBin + "/./$Rold",
        kBin + "//$Rold",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto before = fs.Snapshot();
        const std::size_t callsBefore = fs.CallCount();
        {
            ClearSession session(fs, kFlatTrash, Dirs(fs));
            KillTarget target = Target(fs);
            target.storePath = path;
            EXPECT_EQ(session.Kill(target, kCutoff), KillResult::NotRemoved);
        }
        EXPECT_EQ(fs.CallCount(), callsBefore);
        EXPECT_EQ(fs.Snapshot(), before);
    }
}

TEST(FlatClearSessionTest, AVanishedItemLosesItsRecordOnlyWhenItIsStillTheListedOne) {
    struct Case {
        const char* label;
        std::string record;
        bool dropped;
    };
    const Case cases[] = {
        {"as listed", kOldRecord, true},
        {"now newer", Record("2024-03-05T10:00:00"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryFileSystem local{kUser};
        BuildBin(local);
        local.AddFile(kEntry, "x");
        const KillTarget target = Target(local);
        local.Erase(kEntry);
        local.Erase(kRecord);
        local.AddFile(kRecord, c.record);
        const auto others = Others(local);

        ClearSession session(local, kFlatTrash, Dirs(local));
        EXPECT_EQ(session.Kill(target, kCutoff), KillResult::AlreadyGone);
        EXPECT_EQ(local.Exists(kRecord), !c.dropped);
        EXPECT_EQ(Others(local), others);
    }
}

// An item that cannot be removed completely comes back, its record never having left; a
// program trashing another item of the same name meanwhile finds the name taken.
TEST(FlatClearSessionTest, APartlyRemovedItemGoesBackToItsRecord) {
    MemoryFileSystem fs{kUser};
    BuildBin(fs);
    fs.AddFile(kEntry + "/stuck", "s");
    fs.AddFile(kEntry + "/gone", "g");
    fs.FailAt(FsCall::RemoveFile, kClaims + "/*/$Rold/stuck");
    bool tried = false;
    fs.SetHook([&](FsCall call, const std::string& path) {
        if (call == FsCall::RemoveFile && path.ends_with("/stuck")) {
            tried = true;
            EXPECT_TRUE(fs.Exists(kRecord));  // the name is still reserved
        }
    });
    const auto others = Others(fs);

    EXPECT_EQ(KillOne(fs), KillResult::NotRemoved);
    EXPECT_TRUE(tried);
    EXPECT_EQ(fs.Content(kEntry + "/stuck"), "s");
    EXPECT_FALSE(fs.Exists(kEntry + "/gone"));
    EXPECT_EQ(fs.Content(kRecord), kOldRecord);
    EXPECT_EQ(Others(fs), others);
    EXPECT_FALSE(fs.Exists(kClaims));
}

// Whatever call fails, and wherever a run is killed, the entry and its record, which share
// one claim folder here, come back together or go together.
TEST(FlatClearSessionTest, AFailureOrAKillAtAnyStepLeavesTheItemWholeOrGone) {
    for (const Shape& shape : kShapes) {
        MemoryFileSystem clean{kUser};
        BuildBin(clean);
        shape.make(clean);
        ASSERT_EQ(KillOne(clean), KillResult::Removed);
        const std::size_t callCount = clean.CallCount();

        struct Fault {
            std::string label;
            std::function<void(MemoryFileSystem&)> set;
        };
        std::vector<Fault> faults;
        for (std::size_t step = 0; step <= callCount; ++step) {
            faults.push_back(
                {"killed before call " + std::to_string(step), [step](MemoryFileSystem& f) {
                     f.SetHook(
                         [&f, step, calls = std::size_t{0}](FsCall, const std::string&) mutable {
                             if (calls++ == step) f.Halt();
                         });
                 }});
            for (const FsCode code : {FsCode::Failed, FsCode::NotFound, FsCode::Exists})
                faults.push_back({"call " + std::to_string(step) + " fails with " +
                                      std::to_string(static_cast<int>(code)),
                                  [step, code](MemoryFileSystem& f) { f.FailCall(step, code); }});
        }
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(shape.label) + ", " + fault.label);
            MemoryFileSystem local{kUser};
            BuildBin(local);
            shape.make(local);
            const auto others = Others(local);
            const auto tree = ItemTree(local);
            fault.set(local);

            const KillResult result = KillOne(local);
            local.SetHook({});
            local.Resume();
            EXPECT_EQ(local.OpenHandles(), 0u);
            EXPECT_EQ(Others(local), others);
            ExpectNoGhost(local, Held::Allowed);
            if (local.Exists(kEntry)) {
                EXPECT_NE(result, KillResult::Removed);
            }

            Recover(local);
            EXPECT_FALSE(local.Exists(kClaims));
            EXPECT_EQ(Others(local), others);
            ExpectNoGhost(local);
            if (local.Exists(kEntry)) {
                EXPECT_EQ(local.Content(kRecord), kOldRecord);
                for (const auto& [path, line] : ItemTree(local)) {
                    EXPECT_TRUE(tree.contains(path)) << path;
                }
                EXPECT_EQ(KillOne(local), KillResult::Removed);
            }
            EXPECT_FALSE(local.Exists(kEntry));
            EXPECT_FALSE(local.Exists(kRecord));
        }
    }
}

}  // namespace
}  // namespace varnelo
