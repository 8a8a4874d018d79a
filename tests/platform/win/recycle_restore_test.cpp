#include "platform/win/windows_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/win/recycle_restore.h"
#include "platform/win/wide_text.h"
#include "tests/platform/win/recycle_store.h"
#include "tests/platform/win/store_sandbox.h"
#include "tests/platform/win/win_files.h"

namespace varnelo {
namespace {

namespace fs = std::filesystem;
using test::Exists;
using test::RecycleStore;
using test::StoreSandbox;
using test::TreeBelow;

const std::wstring kId = L"AB12CD.txt";
const std::uint64_t kDeleted = test::FileTime(2024, 1, 15, 9, 0);

std::string Utf8(const fs::path& path) { return Narrow(path.wstring()); }

void MakeFile(const fs::path& path) { StoreSandbox::WriteFile(path, "content"); }
void MakeTree(const fs::path& path) {
    StoreSandbox::WriteFile(path / L"a" / L"one.txt", "1");
    StoreSandbox::WriteFile(path / L"\u6587\u6863" / L"two.txt", "2");
}

struct RestoreCase {
    const char* label;
    // The original path the $I gives, from the sandbox's root.
    std::function<std::string(const fs::path& root)> original;
    // What stands around the original place before the list is read.
    std::function<void(const fs::path& root)> prepare = [](const fs::path&) {};
    // What changes after the list was read.
    std::function<void(const RecycleStore&, RestoreTarget&)> change = [](const RecycleStore&,
                                                                         RestoreTarget&) {};
    RestoreResult expected = RestoreResult::Restored;
    std::string_view message = {};  // how a refusal's message starts
    std::function<void(const fs::path&)> make = MakeFile;
};

std::function<std::string(const fs::path&)> Below(std::wstring relative) {
    return [relative](const fs::path& root) { return Utf8(root / relative); };
}
std::function<std::string(const fs::path&)> Exactly(std::string path) {
    return [path](const fs::path&) { return path; };
}

void RunCase(const RestoreCase& c) {
    SCOPED_TRACE(c.label);
    StoreSandbox sandbox;
    const RecycleStore store(sandbox);
    const fs::path& root = sandbox.root();
    c.make(store.Entry(kId));
    const std::string original = c.original(root);
    store.WriteRecord(kId, Widen(original), kDeleted);
    c.prepare(root);
    const TrashContents contents = store.Read();
    const TrashItem* item = test::ItemOf(contents, kId);
    ASSERT_NE(item, nullptr);
    RestoreTarget target{
        .storePath = item->storePath, .listed = item->stamp, .originalPath = original};
    c.change(store, target);
    const auto before = TreeBelow(root);
    const auto itemTree = TreeBelow(store.Entry(kId));
    const std::string itemContent = StoreSandbox::ReadFile(store.Entry(kId));

    const RestoreOutcome outcome = RestoreItem(contents.trashDirs, target);
    EXPECT_EQ(outcome.result, c.expected) << outcome.message;
    if (c.expected == RestoreResult::Restored) {
        EXPECT_EQ(outcome.message, "");
        const fs::path back = Widen(original);
        EXPECT_EQ(TreeBelow(back), itemTree);
        EXPECT_EQ(StoreSandbox::ReadFile(back), itemContent);
        EXPECT_FALSE(Exists(store.Entry(kId)));
        EXPECT_FALSE(Exists(store.Record(kId)));
    } else {
        // Nothing moved, made, replaced or dropped.
        EXPECT_TRUE(outcome.message.starts_with(c.message)) << outcome.message;
        EXPECT_EQ(TreeBelow(root), before);
    }
}

TEST(RecycleRestoreTest, PutsTheItemBackWhereItWasRecreatingMissingFolders) {
    const RestoreCase cases[] = {
        {.label = "parents present",
         .original = Below(L"docs\\a.txt"),
         .prepare = [](const fs::path& root) { fs::create_directories(root / L"docs"); }},
        {.label = "parents missing", .original = Below(L"docs\\\u65b0\\newer\\a.txt")},
        {.label = "a folder, parents missing",
         .original = Below(L"docs\\new\\folder"),
         .make = MakeTree},
    };
    for (const RestoreCase& c : cases) RunCase(c);
}

// Nothing at the original place is replaced, and a restore that cannot finish leaves no folder
// it made behind.
TEST(RecycleRestoreTest, RefusesWhatWouldReplaceOrCannotBeFinished) {
    const RestoreCase cases[] = {
        {.label = "a file in the place",
         .original = Below(L"docs\\a.txt"),
         .prepare =
             [](const fs::path& root) {
                 StoreSandbox::WriteFile(root / L"docs" / L"a.txt", "someone else's");
             },
         .expected = RestoreResult::Occupied,
         .message = kRestoreOccupiedText},
        {.label = "a folder in the place",
         .original = Below(L"docs\\a.txt"),
         .prepare = [](const fs::path& root) { fs::create_directories(root / L"docs" / L"a.txt"); },
         .expected = RestoreResult::Occupied,
         .message = kRestoreOccupiedText},
        {.label = "a parent that is a file",
         .original = Below(L"docs\\file.txt\\sub\\a.txt"),
         .prepare =
             [](const fs::path& root) {
                 StoreSandbox::WriteFile(root / L"docs" / L"file.txt", "a file");
             },
         .expected = RestoreResult::Failed,
         .message = kRestoreParentNotAFolderText},
        {.label = "a name no file can have, below missing folders",
         .original = Below(L"docs\\m1\\m2\\bad:name"),
         .expected = RestoreResult::Failed,
         .message = kRestoreNotMovedText},
        {.label = "the entry trashed again since listed",
         .original = Below(L"docs\\a.txt"),
         .change =
             [](const RecycleStore& store, RestoreTarget&) {
                 fs::remove(store.Entry(kId));
                 StoreSandbox::WriteFile(store.Entry(kId), "trashed again");
             },
         .expected = RestoreResult::Changed,
         .message = kRestoreChangedText},
        {.label = "the record gone",
         .original = Below(L"docs\\a.txt"),
         .change = [](const RecycleStore& store, RestoreTarget&) { fs::remove(store.Record(kId)); },
         .expected = RestoreResult::Changed,
         .message = kRestoreChangedText},
        {.label = "an entry not directly in the Recycle Bin folder",
         .original = Below(L"docs\\a.txt"),
         .change = [](const RecycleStore&,
                      RestoreTarget& target) { target.storePath += "\\a\\one.txt"; },
         .expected = RestoreResult::Failed,
         .message = kRestoreNotInTrashText,
         .make = MakeTree},
    };
    for (const RestoreCase& c : cases) RunCase(c);
}

TEST(RecycleRestoreTest, RefusesAnOriginalPathThatIsNoPlainAbsolutePath) {
    RunCase({.label = "none recorded",
             .original = Exactly(""),
             .expected = RestoreResult::UnknownOrigin,
             .message = kRestoreUnknownOriginText});
    for (const std::string path :
         {"a.txt", "docs\\a.txt", "\\docs\\a.txt", "C:", "C:\\", "C:docs\\a.txt",
          "C:\\docs\\..\\a.txt", "C:\\docs\\.\\a.txt", "C:\\docs\\\\a.txt", "C:\\docs\\",
          "\\\\server\\share\\a.txt", "\\\\?\\C:\\a.txt"}) {
        RunCase({.label = path.c_str(),
                 .original = Exactly(path),
                 .expected = RestoreResult::UnusableOrigin,
                 .message = kRestoreUnusableOriginText});
    }
}

// A move to another volume would need a copy: refused before any folder is made. Under Wine a
// folder of the host's /tmp, seen through drive Z:, is on another volume than the sandbox.
TEST(RecycleRestoreTest, RefusesAnotherVolume) {
    StoreSandbox sandbox;
    const RecycleStore store(sandbox);
    std::optional<fs::path> other;
    const auto volumeOf = [](const fs::path& path) { return test::IdOf(path).device; };
    for (wchar_t drive = L'D'; drive <= L'Z' && !other; ++drive) {
        const fs::path temp = std::wstring{drive, L':', L'\\'} + L"tmp";
        if (volumeOf(temp) == 0 || volumeOf(temp) == volumeOf(sandbox.root()) ||
            !fs::is_directory(temp))
            continue;
        const fs::path candidate =
            temp / (L"varnelo-test-" + std::to_wstring(GetCurrentProcessId()));
        if (fs::create_directory(candidate)) other = candidate;
    }
    if (!other) GTEST_SKIP() << "no folder of another volume to restore to";

    MakeFile(store.Entry(kId));
    const fs::path original = *other / L"missing" / L"a.txt";
    store.WriteRecord(kId, original, kDeleted);
    const TrashContents contents = store.Read();
    const TrashItem* item = test::ItemOf(contents, kId);
    ASSERT_NE(item, nullptr);
    const RestoreOutcome outcome = RestoreItem(
        contents.trashDirs,
        {.storePath = item->storePath, .listed = item->stamp, .originalPath = Utf8(original)});
    EXPECT_EQ(outcome.result, RestoreResult::CrossDevice);
    EXPECT_EQ(outcome.message, kRestoreCrossDeviceText);
    EXPECT_TRUE(fs::is_empty(*other));
    EXPECT_TRUE(Exists(store.Entry(kId)));
    EXPECT_TRUE(Exists(store.Record(kId)));
    fs::remove(*other);
}

}  // namespace
}  // namespace varnelo
