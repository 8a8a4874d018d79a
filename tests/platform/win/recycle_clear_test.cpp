#include "platform/win/windows_file_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/clear_session.h"
#include "platform/win/recycle_bin_layout.h"
#include "platform/win/wide_text.h"
#include "tests/platform/win/recycle_store.h"
#include "tests/platform/win/store_sandbox.h"
#include "tests/platform/win/win_files.h"
#include "tests/support/hooked_file_system.h"

namespace varnelo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::Exists;
using test::RecycleStore;
using test::StoreSandbox;
using test::TreeBelow;

const Moment kCutoff = Day{2024y / March / 1};
const std::uint64_t kOld = test::FileTime(2024, 1, 15, 9, 0);
const std::uint64_t kNewer = test::FileTime(2024, 3, 10, 9, 0);

void WriteFile(const fs::path& path, std::string_view bytes,
               DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    StoreSandbox::WriteFile(path, bytes);
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes)) << path;
}

// A folder item as users delete them: nested folders, read-only, hidden and system files, an
// empty folder, Chinese names.
void MakeTree(const fs::path& entry) {
    WriteFile(entry / L"a" / L"b" / L"c" / L"deep.txt", "deep");
    WriteFile(entry / L"a" / L"read-only.txt", "r", FILE_ATTRIBUTE_READONLY);
    WriteFile(entry / L"a" / L"desktop.ini", "h", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    WriteFile(entry / L"\u6587\u6863" / L"\u62a5\u544a.docx", "report");
    fs::create_directories(entry / L"empty");
    ASSERT_TRUE(SetFileAttributesW((entry / L"a" / L"b").c_str(), FILE_ATTRIBUTE_READONLY));
}

// An item $R<id> made by make, with its $I.
void AddItem(const RecycleStore& store, const std::wstring& id,
             const std::function<void(const fs::path&)>& make, std::uint64_t deletedAt = kOld) {
    make(store.Entry(id));
    store.WriteRecord(id, store.folder().parent_path().parent_path() / L"docs" / id, deletedAt);
}

std::optional<KillTarget> ListedTarget(const TrashContents& contents, const std::wstring& id) {
    const TrashItem* item = test::ItemOf(contents, id);
    if (item == nullptr) return std::nullopt;
    return TargetOf(*item);
}

// One session for one item, as the list's own delete and most cases here use it.
KillResult KillOne(FileSystem& files, const TrashContents& contents, const std::wstring& id,
                   std::optional<Moment> cutoff = kCutoff) {
    const std::optional<KillTarget> target = ListedTarget(contents, id);
    EXPECT_TRUE(target) << Narrow(id);
    if (!target) return KillResult::NotRemoved;
    ClearSession session(files, kRecycleBinLayout, contents.trashDirs);
    return session.Kill(*target, cutoff);
}

// The tree below root without the entries and records of the items ids.
std::map<std::wstring, std::string> TreeWithout(const StoreSandbox& sandbox,
                                                const RecycleStore& store,
                                                const std::vector<std::wstring>& ids) {
    std::map<std::wstring, std::string> tree = TreeBelow(sandbox.root());
    for (const std::wstring& id : ids) {
        for (const fs::path& path : {store.Entry(id), store.Record(id)}) {
            const std::wstring relative = path.lexically_relative(sandbox.root()).wstring();
            std::erase_if(tree, [&](const auto& entry) {
                return entry.first == relative || entry.first.starts_with(relative + L"\\");
            });
        }
    }
    return tree;
}

fs::path ClaimFolder(const RecycleStore& store) { return store.folder() / L"$Varnelo"; }

// Whether a session's run folder holds the item's $R.
bool HeldInClaimFolder(const RecycleStore& store, const std::wstring& id) {
    std::error_code ec;
    for (const auto& run : fs::directory_iterator(ClaimFolder(store), ec))
        if (fs::exists(run.path() / store.Entry(id).filename())) return true;
    return false;
}

class RecycleClearTest : public testing::Test {
  protected:
    StoreSandbox sandbox_;
    RecycleStore store_{sandbox_};
    WindowsFileSystem files_;
};

TEST_F(RecycleClearTest, ClearsTheOldItemsWholeAndLeavesEverythingElse) {
    AddItem(store_, L"FILE01.txt",
            [](const fs::path& p) { WriteFile(p, "x", FILE_ATTRIBUTE_READONLY); });
    AddItem(store_, L"TREE01", MakeTree);
    AddItem(
        store_, L"NEWER1.txt", [](const fs::path& p) { WriteFile(p, "new"); }, kNewer);
    // What else a Recycle Bin and its volume hold.
    WriteFile(store_.folder() / L"desktop.ini", "[.ShellClassInfo]", FILE_ATTRIBUTE_HIDDEN);
    WriteFile(store_.folder().parent_path() / L"S-1-5-21-1-2-3-1001" / L"$ROTHER.txt", "other");
    WriteFile(sandbox_.root() / L"C" / L"docs" / L"kept.txt", "kept");
    const TrashContents contents = store_.Read();
    const auto others = TreeWithout(sandbox_, store_, {L"FILE01.txt", L"TREE01"});

    std::map<std::string, KillResult> results;
    {
        ClearSession session(files_, kRecycleBinLayout, contents.trashDirs);
        for (const TrashItem& item : contents.items)
            results[item.entryName] = session.Kill(TargetOf(item), kCutoff);
    }
    EXPECT_EQ(results, (std::map<std::string, KillResult>{
                           {"$RFILE01.txt", KillResult::Removed},
                           {"$RTREE01", KillResult::Removed},
                           {"$RNEWER1.txt", KillResult::NotRemoved},
                       }));
    EXPECT_EQ(TreeBelow(sandbox_.root()), others);
    EXPECT_FALSE(Exists(ClaimFolder(store_)));

    // The list's own delete: the user's pick goes whatever its date.
    EXPECT_EQ(KillOne(files_, contents, L"NEWER1.txt", std::nullopt), KillResult::Removed);
    EXPECT_FALSE(Exists(store_.Entry(L"NEWER1.txt")));
    EXPECT_FALSE(Exists(store_.Record(L"NEWER1.txt")));
    EXPECT_FALSE(Exists(ClaimFolder(store_)));
}

// Only what the list showed goes, and only while its record still gives an old date; an item
// that went meanwhile loses its stale record, so that nothing lists it any more.
TEST(RecycleClearChangesTest, LeavesItemsThatAreNotWhatTheListShowed) {
    const std::wstring id = L"ITEM01.txt";
    struct Case {
        const char* label;
        std::function<void(const RecycleStore&)> change;  // after the list was read
        KillResult expected;
        bool recordDropped = false;
        bool alsoPicked = false;  // the same when the user picks the item
    };
    const Case cases[] = {
        {"entry trashed again under the name",
         [&](const RecycleStore& s) {
             fs::remove(s.Entry(id));
             WriteFile(s.Entry(id), "trashed seconds ago");
         },
         KillResult::NotRemoved, false, true},
        {"record gives a newer date now",
         [&](const RecycleStore& s) { s.WriteRecord(id, L"C:\\docs\\a.txt", kNewer); },
         KillResult::NotRemoved},
        // Dropped by another program emptying the bin, which would remove the $R next.
        {"record gone", [&](const RecycleStore& s) { fs::remove(s.Record(id)); },
         KillResult::Removed, true},
        {"entry already gone", [&](const RecycleStore& s) { fs::remove(s.Entry(id)); },
         KillResult::AlreadyGone, true},
        {"entry gone, its record now newer",
         [&](const RecycleStore& s) {
             fs::remove(s.Entry(id));
             s.WriteRecord(id, L"C:\\docs\\a.txt", kNewer);
         },
         KillResult::AlreadyGone},
        {"another Recycle Bin folder in the listed one's place",
         [&](const RecycleStore& s) {
             fs::rename(s.folder(), s.folder().wstring() + L"-listed");
             AddItem(s, id, [](const fs::path& p) { WriteFile(p, "x"); });
         },
         KillResult::NotRemoved, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StoreSandbox sandbox;
        const RecycleStore store(sandbox);
        AddItem(store, id, [](const fs::path& p) { WriteFile(p, "x"); });
        const TrashContents contents = store.Read();
        c.change(store);
        const auto before = TreeBelow(sandbox.root());
        const auto withoutRecord = TreeWithout(sandbox, store, {id});

        WindowsFileSystem files;
        EXPECT_EQ(KillOne(files, contents, id, kCutoff), c.expected);
        if (c.alsoPicked) {
            EXPECT_EQ(KillOne(files, contents, id, std::nullopt), c.expected);
        }
        EXPECT_EQ(TreeBelow(sandbox.root()),
                  c.recordDropped || c.expected == KillResult::Removed ? withoutRecord : before);
    }
}

// An item that cannot be removed completely goes back under its name with its $I, so that it
// is still listed and can still be restored.
TEST_F(RecycleClearTest, APartlyRemovedItemGoesBackWithItsRecord) {
    const std::wstring id = L"HELD01";
    AddItem(store_, id, [](const fs::path& p) {
        MakeTree(p);
        WriteFile(p / L"sub" / L"held.txt", "held");
    });
    const std::string record = StoreSandbox::ReadFile(store_.Record(id));
    const TrashContents contents = store_.Read();
    // Open in another program that lets nobody remove it.
    const HANDLE holder =
        CreateFileW((store_.Entry(id) / L"sub" / L"held.txt").c_str(), GENERIC_READ,
                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    EXPECT_EQ(KillOne(files_, contents, id), KillResult::NotRemoved);
    CloseHandle(holder);
    EXPECT_EQ(StoreSandbox::ReadFile(store_.Entry(id) / L"sub" / L"held.txt"), "held");
    EXPECT_EQ(StoreSandbox::ReadFile(store_.Record(id)), record);
    EXPECT_FALSE(Exists(ClaimFolder(store_)));

    // Listed again, it goes once nothing holds it.
    EXPECT_EQ(KillOne(files_, store_.Read(), id), KillResult::Removed);
    EXPECT_FALSE(Exists(store_.Entry(id)));
    EXPECT_FALSE(Exists(store_.Record(id)));
}

// An item that is a link, to a folder or to a file, goes as a link where Windows shows it as
// one, and is left alone with its $I where it cannot be looked at as itself: Wine opens a
// host's link as what it leads to, and would move and remove that. What it leads to stays
// either way.
TEST_F(RecycleClearTest, AnItemThatIsALinkIsNeverFollowed) {
    WriteFile(store_.folder() / L"linked" / L"kept.txt", "kept");
    WriteFile(store_.folder() / L"linked.txt", "kept too");
    for (const wchar_t* target : {L"linked", L"linked.txt"}) {
        SCOPED_TRACE(Narrow(target));
        const std::wstring id = std::wstring(L"LINK-") + target;
        if (!sandbox_.MakeSiblingLink(store_.Entry(id), target))
            GTEST_SKIP() << "no symbolic link can be made here";
        store_.WriteRecord(id, L"C:\\docs\\link", kOld);
        const TrashContents contents = store_.Read();

        const KillResult result = KillOne(files_, contents, id);
        EXPECT_NE(result, KillResult::AlreadyGone);
        EXPECT_EQ(Exists(store_.Entry(id)), result == KillResult::NotRemoved);
        EXPECT_EQ(Exists(store_.Record(id)), result == KillResult::NotRemoved);
        EXPECT_FALSE(Exists(ClaimFolder(store_)));
    }
    EXPECT_EQ(StoreSandbox::ReadFile(store_.folder() / L"linked" / L"kept.txt"), "kept");
    EXPECT_EQ(StoreSandbox::ReadFile(store_.folder() / L"linked.txt"), "kept too");
}

// Reading the bin settles what a killed clear left in its run folder, as the next clear
// would: a $R whose $I is in place is listed again, one whose $I was dropped is removed, and
// whatever no session wrote there stays as it is.
TEST_F(RecycleClearTest, ReadingTheBinSettlesAKilledRunAndLeavesStrangersAlone) {
    AddItem(store_, L"BACK01.txt", [](const fs::path& p) { WriteFile(p, "back"); });
    AddItem(store_, L"GONE01", MakeTree);
    const fs::path run = ClaimFolder(store_) / L"run-0123456789abcdef";
    fs::create_directories(run);
    fs::rename(store_.Entry(L"BACK01.txt"), run / L"$RBACK01.txt");
    fs::rename(store_.Entry(L"GONE01"), run / L"$RGONE01");
    fs::remove(store_.Record(L"GONE01"));
    WriteFile(ClaimFolder(store_) / L"notes.txt", "the user's own");
    WriteFile(ClaimFolder(store_) / L"run-1" / L"$RSTRAY.txt", "not a run of the program's");

    const TrashContents contents = store_.Read();
    ASSERT_EQ(contents.items.size(), 1u);
    EXPECT_EQ(contents.items.front().entryName, "$RBACK01.txt");
    EXPECT_EQ(StoreSandbox::ReadFile(store_.Entry(L"BACK01.txt")), "back");
    EXPECT_FALSE(Exists(store_.Entry(L"GONE01")));
    EXPECT_FALSE(Exists(run));
    EXPECT_EQ(StoreSandbox::ReadFile(ClaimFolder(store_) / L"notes.txt"), "the user's own");
    EXPECT_EQ(StoreSandbox::ReadFile(ClaimFolder(store_) / L"run-1" / L"$RSTRAY.txt"),
              "not a run of the program's");
}

// A $Varnelo that is not a folder blocks nothing silently: that bin is not cleared, the session
// names it, and it stays as it is.
TEST_F(RecycleClearTest, AClaimFolderThatIsAFileIsNamedAndLeftAlone) {
    AddItem(store_, L"OLD01.txt", [](const fs::path& p) { WriteFile(p, "old"); });
    WriteFile(ClaimFolder(store_), "a file of the user's");
    const TrashContents contents = store_.Read();
    const auto before = TreeBelow(sandbox_.root());

    ClearSession session(files_, kRecycleBinLayout, contents.trashDirs);
    EXPECT_EQ(session.Kill(TargetOf(contents.items.at(0)), kCutoff), KillResult::NotRemoved);
    EXPECT_EQ(session.ForeignClaimFolders(),
              std::vector<std::string>{Narrow(ClaimFolder(store_).wstring())});
    EXPECT_EQ(TreeBelow(sandbox_.root()), before);
}

// Whichever call fails, once or from then on as when the program is killed: the answer never
// claims more than was done, Explorer never finds a $I without its $R, nothing beside the item
// changes, and the next session puts the item back whole with its $I, or finishes its removal.
TEST(RecycleClearFaultTest, StaysHonestWhicheverCallFailsAndTheNextSessionSettlesIt) {
    const std::wstring id = L"TREE02";
    const auto make = [](const fs::path& p) {
        WriteFile(p / L"a" / L"one.txt", "1");
        WriteFile(p / L"a" / L"two.txt", "2", FILE_ATTRIBUTE_READONLY);
        WriteFile(p / L"top.txt", "t");
    };
    WindowsFileSystem real;
    std::size_t callCount = 0;
    {
        StoreSandbox sandbox;
        const RecycleStore store(sandbox);
        AddItem(store, id, make);
        test::HookedFileSystem counted(real, [&](const char*) {
            ++callCount;
            return FsCode::Ok;
        });
        ASSERT_EQ(KillOne(counted, store.Read(), id), KillResult::Removed);
    }
    ASSERT_GT(callCount, 10u);

    for (const bool killed : {false, true}) {
        for (std::size_t failing = 0; failing < callCount; ++failing) {
            SCOPED_TRACE((killed ? "killed at call " : "call fails: ") + std::to_string(failing));
            StoreSandbox sandbox;
            const RecycleStore store(sandbox);
            AddItem(store, id, make);
            WriteFile(store.folder() / L"desktop.ini", "[.ShellClassInfo]");
            const std::string record = StoreSandbox::ReadFile(store.Record(id));
            const auto item = TreeBelow(store.Entry(id));
            const auto others = TreeWithout(sandbox, store, {id});
            const TrashContents contents = store.Read();

            std::size_t calls = 0;
            test::HookedFileSystem faulty(real, [&](const char*) {
                const std::size_t call = calls++;
                return call == failing || (killed && call > failing) ? FsCode::Failed : FsCode::Ok;
            });
            const KillResult result = KillOne(faulty, contents, id);
            EXPECT_NE(result, KillResult::AlreadyGone);
            if (result == KillResult::Removed) {
                EXPECT_FALSE(Exists(store.Entry(id)));
            }
            if (Exists(store.Entry(id))) {
                EXPECT_NE(result, KillResult::Removed);
            }
            // While a session holds the $R, the $I keeps its name.
            if (Exists(store.Record(id))) {
                EXPECT_TRUE(Exists(store.Entry(id)) || HeldInClaimFolder(store, id));
            }
            // A killed run leaves what it held in the claim folder.
            auto beside = TreeWithout(sandbox, store, {id});
            const std::wstring claims =
                ClaimFolder(store).lexically_relative(sandbox.root()).wstring();
            std::erase_if(beside, [&](const auto& entry) {
                return entry.first == claims || entry.first.starts_with(claims + L"\\");
            });
            EXPECT_EQ(beside, others);

            {
                ClearSession next(real, kRecycleBinLayout, contents.trashDirs);
                next.RecoverInterrupted();
            }
            EXPECT_FALSE(Exists(ClaimFolder(store)));
            EXPECT_EQ(TreeWithout(sandbox, store, {id}), others);
            if (Exists(store.Entry(id))) {
                EXPECT_EQ(StoreSandbox::ReadFile(store.Record(id)), record);
                for (const auto& [path, line] : TreeBelow(store.Entry(id))) {
                    const auto was = item.find(path);
                    EXPECT_TRUE(was != item.end() && was->second == line) << Narrow(path);
                }
                EXPECT_EQ(KillOne(real, store.Read(), id), KillResult::Removed);
            }
            EXPECT_FALSE(Exists(store.Entry(id)));
            EXPECT_FALSE(Exists(store.Record(id)));
        }
    }
}

}  // namespace
}  // namespace varnelo
