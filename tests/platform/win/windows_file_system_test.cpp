#include "platform/win/windows_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/wide_text.h"
#include "tests/platform/win/store_sandbox.h"
#include "tests/platform/win/win_files.h"

namespace varnelo {
namespace {

namespace fs = std::filesystem;
using test::Exists;
using test::IdOf;
using test::StoreSandbox;
using test::TreeBelow;

const std::string kChinese = "\xE6\x96\x87\xE4\xBB\xB6.txt";  // 文件.txt
const std::wstring kChineseWide = L"\u6587\u4ef6.txt";

std::string Utf8(const fs::path& path) { return Narrow(path.wstring()); }

// A sandbox holding a\b\deep.txt and a\文件.txt.
class WindowsFileSystemTest : public testing::Test {
  protected:
    WindowsFileSystemTest() {
        StoreSandbox::WriteFile(root() / L"a" / L"b" / L"deep.txt", "deep");
        StoreSandbox::WriteFile(root() / L"a" / kChineseWide, "12345");
    }

    const fs::path& root() const { return sandbox_.root(); }

    // Held open until the test ends.
    DirHandle Keep(FsResult<DirHandle> opened) {
        EXPECT_TRUE(opened.ok());
        if (!opened.ok()) return {};
        held_.emplace_back(files_, opened.value());
        return opened.value();
    }
    DirHandle Open(const fs::path& path) {
        sandbox_.RequireInside(path);
        return Keep(files_.OpenDirectory(Utf8(path)));
    }

    StoreSandbox sandbox_;
    WindowsFileSystem files_;
    std::vector<ScopedDir> held_;
};

TEST_F(WindowsFileSystemTest, OpensFoldersByHandleAndTellsWhatEachEntryIs) {
    const DirHandle top = Open(root());
    const DirHandle a = Keep(files_.OpenChildDirectory(top, "a"));

    FsResult<EntryStatus> self = files_.StatDirectory(a);
    ASSERT_TRUE(self.ok());
    EXPECT_EQ(self.value().kind, EntryKind::Directory);
    EXPECT_EQ(self.value().id, IdOf(root() / L"a"));

    FsResult<std::vector<std::string>> names = files_.ListEntries(a);
    ASSERT_TRUE(names.ok());
    std::sort(names.value().begin(), names.value().end());
    EXPECT_EQ(names.value(), (std::vector<std::string>{"b", kChinese}));
    // A second listing of the same handle starts again from the first entry.
    EXPECT_EQ(files_.ListEntries(a).value().size(), 2u);

    FsResult<EntryStatus> file = files_.StatEntry(a, kChinese);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file.value().kind, EntryKind::File);
    EXPECT_EQ(file.value().id, IdOf(root() / L"a" / kChineseWide));
    EXPECT_NE(file.value().changeTimeNs, 0);
    EXPECT_NE(file.value().birthTimeNs, 0);
    EXPECT_FALSE(file.value().mountRoot);
    // What lets core empty a folder without ever asking to change a mode.
    EXPECT_EQ(file.value().mode, 0700u);
    EXPECT_EQ(file.value().owner, files_.EffectiveUser());
    EXPECT_NE(files_.EffectiveUser(), 0u);
    EXPECT_EQ(files_.StatEntry(a, "b").value().kind, EntryKind::Directory);

    const DirHandle b = Keep(files_.OpenChildDirectory(a, "b"));
    EXPECT_EQ(files_.StatDirectory(b).value().id, IdOf(root() / L"a" / L"b"));
    const DirHandle up = Keep(files_.OpenParent(b));
    EXPECT_EQ(files_.StatDirectory(up).value().id, IdOf(root() / L"a"));
}

TEST_F(WindowsFileSystemTest, AnswersForWhatIsMissingOrOfAnotherKindAndChangesNothing) {
    const DirHandle top = Open(root());
    const DirHandle a = Keep(files_.OpenChildDirectory(top, "a"));
    const auto before = TreeBelow(root());
    struct Case {
        const char* label;
        std::function<FsCode()> call;
        FsCode expected;
    };
    const Case cases[] = {
        {"stat of nothing", [&] { return files_.StatEntry(a, "missing").code(); },
         FsCode::NotFound},
        {"open of nothing", [&] { return files_.OpenChildDirectory(a, "missing").code(); },
         FsCode::NotFound},
        {"open of a file", [&] { return files_.OpenChildDirectory(a, kChinese).code(); },
         FsCode::NotDirectory},
        {"file removal of nothing", [&] { return files_.RemoveFile(a, "missing").code; },
         FsCode::NotFound},
        {"file removal of a folder", [&] { return files_.RemoveFile(a, "b").code; },
         FsCode::AccessDenied},
        {"removal of a folder that holds something",
         [&] { return files_.RemoveEmptyDirectory(a, "b").code; }, FsCode::NotEmpty},
        {"folder removal of a file", [&] { return files_.RemoveEmptyDirectory(a, kChinese).code; },
         FsCode::NotDirectory},
        {"reading a folder", [&] { return files_.ReadSmallFile(a, "b", 100).code(); },
         FsCode::AccessDenied},
        {"making a taken folder name", [&] { return files_.MakeDirectory(a, "b").code; },
         FsCode::Exists},
        {"making a taken file name", [&] { return files_.MakeDirectory(a, kChinese).code; },
         FsCode::Exists},
        {"opening a file by path",
         [&] { return files_.OpenDirectory(Utf8(root() / L"a" / kChineseWide)).code(); },
         FsCode::NotDirectory},
        {"opening nothing by path",
         [&] { return files_.OpenDirectory(Utf8(root() / L"missing")).code(); }, FsCode::NotFound},
        {"opening a relative path", [&] { return files_.OpenDirectory("a\\b").code(); },
         FsCode::Failed},
        {"no permission bits to change", [&] { return files_.SetMode(a, 0700).code; },
         FsCode::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.call(), c.expected);
    }
    EXPECT_EQ(TreeBelow(root()), before);
}

// Only a single entry's name is taken: nothing that Windows would read as a path, a stream of
// another file or a pattern reaches the file system.
TEST_F(WindowsFileSystemTest, RefusesNamesThatAreNoSingleEntry) {
    const DirHandle top = Open(root());
    const DirHandle a = Keep(files_.OpenChildDirectory(top, "a"));
    const auto before = TreeBelow(root());
    for (const std::string& name :
         {std::string(), std::string("."), std::string(".."), std::string("b\\deep.txt"),
          std::string("b/deep.txt"), kChinese + ":stream", std::string("*"), std::string("b\0x", 3),
          std::string("..\\a")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files_.StatEntry(a, name).code(), FsCode::Failed);
        EXPECT_EQ(files_.OpenChildDirectory(a, name).code(), FsCode::Failed);
        EXPECT_EQ(files_.ReadSmallFile(a, name, 100).code(), FsCode::Failed);
        EXPECT_EQ(files_.RemoveFile(a, name).code, FsCode::Failed);
        EXPECT_EQ(files_.RemoveEmptyDirectory(a, name).code, FsCode::Failed);
        EXPECT_EQ(files_.MakeDirectory(a, name).code, FsCode::Failed);
        EXPECT_EQ(files_.MoveEntry(a, name, top, "moved").code, FsCode::Failed);
        EXPECT_EQ(files_.MoveEntry(a, kChinese, top, name).code, FsCode::Failed);
    }
    EXPECT_EQ(TreeBelow(root()), before);
}

TEST_F(WindowsFileSystemTest, RemovesWhateverTheAttributesOnlyWhereTheRemovalHappens) {
    const fs::path dir = root() / L"attrs";
    struct Case {
        const wchar_t* name;
        DWORD attributes;
        bool folder;
    };
    const Case cases[] = {
        {L"plain", FILE_ATTRIBUTE_NORMAL, false},
        {L"read-only", FILE_ATTRIBUTE_READONLY, false},
        {L"hidden system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
        {L"all three", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
         false},
        {L"read-only folder", FILE_ATTRIBUTE_READONLY, true},
        {L"hidden folder", FILE_ATTRIBUTE_HIDDEN, true},
    };
    for (const Case& c : cases) {
        if (c.folder)
            fs::create_directories(dir / c.name);
        else
            StoreSandbox::WriteFile(dir / c.name, "x");
        ASSERT_TRUE(SetFileAttributesW((dir / c.name).c_str(), c.attributes));
    }
    const DirHandle handle = Open(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        const std::string name = Narrow(c.name);
        EXPECT_TRUE(c.folder ? files_.RemoveEmptyDirectory(handle, name).ok()
                             : files_.RemoveFile(handle, name).ok());
        EXPECT_FALSE(Exists(dir / c.name));
    }

    // Refused removals leave the attributes as they were: a read-only folder that holds
    // something (Wine keeps no read-only attribute on folders), a read-only file another
    // program holds open without letting it go.
    StoreSandbox::WriteFile(dir / L"full" / L"inside", "i");
    StoreSandbox::WriteFile(dir / L"held", "h");
    for (const wchar_t* name : {L"full", L"held"})
        ASSERT_TRUE(SetFileAttributesW((dir / name).c_str(), FILE_ATTRIBUTE_READONLY));
    const DWORD fullBefore = GetFileAttributesW((dir / L"full").c_str());
    const HANDLE holder = CreateFileW((dir / L"held").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(files_.RemoveEmptyDirectory(handle, "full").code, FsCode::NotEmpty);
    EXPECT_EQ(files_.RemoveFile(handle, "held").code, FsCode::Busy);
    CloseHandle(holder);

    // A holder that lets others remove the file would keep its name until it let go: the
    // file is not touched, and goes once nothing holds it.
    StoreSandbox::WriteFile(dir / L"shared", "s");
    const HANDLE sharer =
        CreateFileW((dir / L"shared").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(sharer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(files_.RemoveFile(handle, "shared").code, FsCode::Busy);
    CloseHandle(sharer);
    EXPECT_EQ(StoreSandbox::ReadFile(dir / L"shared"), "s");
    EXPECT_TRUE(files_.RemoveFile(handle, "shared").ok());
    EXPECT_FALSE(Exists(dir / L"shared"));
    EXPECT_EQ(GetFileAttributesW((dir / L"full").c_str()), fullBefore);
    EXPECT_TRUE(GetFileAttributesW((dir / L"held").c_str()) & FILE_ATTRIBUTE_READONLY);
    // So that the sandbox can be removed.
    for (const wchar_t* name : {L"full", L"held"})
        SetFileAttributesW((dir / name).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(StoreSandbox::ReadFile(dir / L"held"), "h");
}

TEST_F(WindowsFileSystemTest, MovesByHandleAndNeverReplaces) {
    const DirHandle top = Open(root());
    const DirHandle a = Keep(files_.OpenChildDirectory(top, "a"));
    const DirHandle b = Keep(files_.OpenChildDirectory(a, "b"));
    StoreSandbox::WriteFile(root() / L"a" / L"b" / L"taken.txt", "taken");
    const FileId moving = IdOf(root() / L"a" / kChineseWide);

    EXPECT_EQ(files_.MoveEntry(a, kChinese, b, "taken.txt").code, FsCode::Exists);
    EXPECT_EQ(files_.MoveEntry(a, kChinese, top, "a").code, FsCode::Exists);
    EXPECT_EQ(files_.MoveEntry(a, "missing", b, "x").code, FsCode::NotFound);
    EXPECT_EQ(StoreSandbox::ReadFile(root() / L"a" / L"b" / L"taken.txt"), "taken");

    ASSERT_TRUE(files_.MoveEntry(a, kChinese, b, "moved.txt").ok());
    EXPECT_FALSE(Exists(root() / L"a" / kChineseWide));
    EXPECT_EQ(IdOf(root() / L"a" / L"b" / L"moved.txt"), moving);
    EXPECT_EQ(StoreSandbox::ReadFile(root() / L"a" / L"b" / L"moved.txt"), "12345");

    // A folder, with what it holds.
    ASSERT_TRUE(files_.MoveEntry(a, "b", top, "b2").ok());
    EXPECT_EQ(StoreSandbox::ReadFile(root() / L"b2" / L"deep.txt"), "deep");
}

// A clear looks at the claimed entry in its locked run folder, and reads the record, just
// before it removes each: the look and the read keep their handle, opened alone, for that
// removal, and let it go for anything else.
TEST_F(WindowsFileSystemTest, ALookOrAReadKeepsItsHandleOnlyForTheRemovalThatFollows) {
    const fs::path run = root() / L"run";
    const fs::path bin = root() / L"a";
    for (const wchar_t* name : {L"entry", L"back", L"shared"})
        StoreSandbox::WriteFile(run / name, "e");
    for (const wchar_t* name : {L"record", L"kept", L"read shared"})
        StoreSandbox::WriteFile(bin / name, "r");
    ASSERT_TRUE(SetFileAttributesW((run / L"entry").c_str(), FILE_ATTRIBUTE_READONLY));
    const DirHandle locked = Open(run);
    ASSERT_TRUE(files_.TryLock(locked).ok());
    const DirHandle plain = Open(bin);

    // Nobody moves the entry between the look and the removal; the removal takes it, read-only
    // as it is, and so the read and the removal of a record.
    ASSERT_EQ(files_.StatEntry(locked, "entry").value().kind, EntryKind::File);
    EXPECT_FALSE(MoveFileW((run / L"entry").c_str(), (run / L"moved").c_str()));
    EXPECT_EQ(files_.ReadSmallFile(plain, "record", 100).value(), "r");
    EXPECT_FALSE(MoveFileW((bin / L"record").c_str(), (bin / L"moved").c_str()));
    EXPECT_TRUE(files_.RemoveFile(plain, "record").ok());
    EXPECT_TRUE(files_.RemoveFile(locked, "entry").ok());
    EXPECT_FALSE(Exists(run / L"entry"));
    EXPECT_FALSE(Exists(bin / L"record"));

    // Any other call lets them go: an entry looked at goes back, a record read is anyone's.
    ASSERT_TRUE(files_.StatEntry(locked, "back").ok());
    EXPECT_TRUE(files_.MoveEntry(locked, "back", plain, "back").ok());
    ASSERT_TRUE(files_.ReadSmallFile(plain, "kept", 100).ok());
    ASSERT_TRUE(files_.ListEntries(plain).ok());
    const HANDLE alone = CreateFileW((bin / L"kept").c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(alone, INVALID_HANDLE_VALUE);
    CloseHandle(alone);
    EXPECT_TRUE(Exists(bin / L"back"));

    // Held open by another program, a file is still looked at and read, shared, and its
    // removal is refused: its name would stay until that program let go.
    const HANDLE holders[] = {
        CreateFileW((run / L"shared").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr),
        CreateFileW((bin / L"read shared").c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr)};
    for (const HANDLE holder : holders) ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(files_.StatEntry(locked, "shared").value().kind, EntryKind::File);
    EXPECT_EQ(files_.RemoveFile(locked, "shared").code, FsCode::Busy);
    EXPECT_EQ(files_.ReadSmallFile(plain, "read shared", 100).value(), "r");
    EXPECT_EQ(files_.RemoveFile(plain, "read shared").code, FsCode::Busy);
    for (const HANDLE holder : holders) CloseHandle(holder);
    EXPECT_TRUE(Exists(run / L"shared"));
    EXPECT_TRUE(Exists(bin / L"read shared"));
}

TEST_F(WindowsFileSystemTest, MakesFoldersAndReadsAndReplacesSmallFiles) {
    const DirHandle top = Open(root());
    ASSERT_TRUE(files_.MakeDirectory(top, "scratch").ok());
    const DirHandle scratch = Keep(files_.OpenChildDirectory(top, "scratch"));
    StoreSandbox::WriteFile(root() / L"five", "12345");
    StoreSandbox::WriteFile(root() / L"empty", "");

    struct Read {
        const char* name;
        std::size_t limit;
        FsCode code;
    };
    for (const Read& r : {Read{"five", 5, FsCode::Ok}, Read{"five", 4, FsCode::TooLarge},
                          Read{"empty", 0, FsCode::Ok}, Read{"missing", 9, FsCode::NotFound}}) {
        SCOPED_TRACE(std::string(r.name) + " within " + std::to_string(r.limit));
        FsResult<std::string> read = files_.ReadSmallFile(top, r.name, r.limit);
        EXPECT_EQ(read.code(), r.code);
        if (read.ok()) {
            EXPECT_EQ(read.value(), StoreSandbox::ReadFile(root() / r.name));
        }
    }

    // Replaced, and made where it was missing; no temporary file stays in scratch.
    EXPECT_TRUE(files_.ReplaceSmallFile(top, "five", "new content", scratch).ok());
    EXPECT_TRUE(files_.ReplaceSmallFile(top, "made", "made here", scratch).ok());
    EXPECT_EQ(StoreSandbox::ReadFile(root() / L"five"), "new content");
    EXPECT_EQ(StoreSandbox::ReadFile(root() / L"made"), "made here");
    // A folder is never replaced.
    EXPECT_FALSE(files_.ReplaceSmallFile(top, "a", "x", scratch).ok());
    EXPECT_EQ(StoreSandbox::ReadFile(root() / L"a" / L"b" / L"deep.txt"), "deep");
    EXPECT_TRUE(files_.ListEntries(scratch).value().empty());
}

// The lock of a folder: refused to any other handle, in this process or another, while its
// holder lives; given up when the holder's handle closes or its process dies; and nothing is
// written into the folder for it.
TEST_F(WindowsFileSystemTest, ALockIsSeenByOtherProcessesAndGivenUpWhenItsHolderDies) {
    const fs::path folder = root() / L"a" / L"b";
    const std::wstring readyName =
        L"Local\\varnelo-test-lock-" + std::to_wstring(GetCurrentProcessId());
    const UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
    ASSERT_TRUE(ready);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path holderProgram = fs::path(self).parent_path() / L"lock_holder.exe";
    std::wstring command = L"lock_holder \"" + folder.wstring() + L"\" " + readyName;
    const DirHandle first = Open(folder);
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessW(holderProgram.c_str(), command.data(), nullptr, nullptr, FALSE,
                                   0, nullptr, nullptr, &startup, &started))
            << GetLastError();
        CloseHandle(started.hThread);
        // Killed at the end of this block however the test goes, as a crash would end it.
        struct Killed {
            UniqueHandle process;
            ~Killed() {
                TerminateProcess(process.get(), 1);
                WaitForSingleObject(process.get(), 20000);
            }
        } holder{UniqueHandle(started.hProcess)};
        const HANDLE waits[] = {ready.get(), holder.process.get()};
        ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 20000), WAIT_OBJECT_0)
            << "the holder did not take the lock";
        EXPECT_EQ(files_.TryLock(first).code, FsCode::Busy);
    }

    EXPECT_TRUE(files_.TryLock(first).ok());
    FsResult<DirHandle> second = files_.OpenDirectory(Utf8(folder));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(files_.TryLock(second.value()).code, FsCode::Busy);
    held_.clear();  // closes the first handle, and with it the lock
    EXPECT_TRUE(files_.TryLock(second.value()).ok());
    EXPECT_EQ(files_.ListEntries(second.value()).value(), std::vector<std::string>{"deep.txt"});
    files_.Close(second.value());
}

// A link (here to a sibling inside the sandbox) is never entered, read or removed through: on
// Windows it is a link and goes as one; Wine opens a host's link as what it leads to, so there
// it cannot be looked at, read, moved or removed, and is left alone.
TEST_F(WindowsFileSystemTest, NeverEntersReadsOrRemovesThroughALink) {
    StoreSandbox::WriteFile(root() / L"folder" / L"kept.txt", "kept");
    StoreSandbox::WriteFile(root() / L"file", "kept too");
    const DirHandle top = Open(root());
    for (const wchar_t* target : {L"folder", L"file"}) {
        SCOPED_TRACE(Narrow(target));
        const std::wstring link = std::wstring(L"link-to-") + target;
        if (!sandbox_.MakeSiblingLink(root() / link, target))
            GTEST_SKIP() << "no symbolic link can be made here";
        const std::string name = Narrow(link);

        // On Windows the link is looked at, moved and removed as itself.
        FsResult<EntryStatus> status = files_.StatEntry(top, name);
        const bool asItself = status.ok();
        EXPECT_TRUE(asItself ? status.value().kind == EntryKind::Symlink
                             : status.code() == FsCode::Failed);
        EXPECT_EQ(files_.OpenChildDirectory(top, name).code(), FsCode::NotDirectory);
        EXPECT_FALSE(files_.ReadSmallFile(top, name, 100).ok());
        EXPECT_FALSE(files_.RemoveEmptyDirectory(top, name).ok());
        const FsStatus moved = files_.MoveEntry(top, name, top, name + "-moved");
        EXPECT_EQ(moved.ok(), asItself);
        const std::wstring now = moved.ok() ? link + L"-moved" : link;
        EXPECT_EQ(files_.RemoveFile(top, Narrow(now)).ok(), asItself);
        EXPECT_EQ(Exists(root() / now), !asItself);
    }
    EXPECT_EQ(StoreSandbox::ReadFile(root() / L"folder" / L"kept.txt"), "kept");
    EXPECT_EQ(StoreSandbox::ReadFile(root() / L"file"), "kept too");
}

}  // namespace
}  // namespace varnelo
