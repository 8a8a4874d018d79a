// varnelo-purge.exe run as a real process over Recycle Bin stores of the test's own, as the
// Linux command's tests run it over trash directories; and its lines on a console.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/date_text.h"
#include "core/old_items_scan.h"
#include "core/size_text.h"
#include "platform/win/file_time.h"
#include "platform/win/locale_text.h"
#include "platform/win/recycle_bin.h"
#include "platform/win/volume_space.h"
#include "platform/win/wide_text.h"
#include "tests/platform/win/beside_tests.h"
#include "tests/platform/win/recycle_store.h"
#include "tests/platform/win/store_sandbox.h"
#include "tests/platform/win/win_files.h"
#include "tests/support/recycle_records.h"
#include "tests/support/run_tool.h"
#include "tests/ui/cli/purge_cases.h"
#include "ui/cli/purge.h"
#include "ui/cli/purge_system.h"

namespace varnelo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::Exists;
using test::IsoDate;
using test::RunTool;
using test::StoreSandbox;
using test::ToolRun;
using test::TreeBelow;

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kTicksPerDay = 86'400 * kTicksPerSecond;
constexpr std::uint64_t MiB = 1 << 20;

ToolRun RunProgram(const char* program, const std::vector<std::string>& args) {
    std::vector<std::string> command = {Narrow(test::PathBesideTests(program))};
    command.insert(command.end(), args.begin(), args.end());
    return RunTool(command);
}

ToolRun Purge(const std::vector<std::string>& args) {
    return RunProgram(VARNELO_PURGE_FROM_TESTS, args);
}

std::uint64_t FileTimeNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

// The FILETIME of a local wall-clock moment, with the summer time of its date.
std::uint64_t FileTimeOfLocal(Moment local) {
    const Day day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{local - day};
    SYSTEMTIME wall{};
    wall.wYear = static_cast<WORD>(int(date.year()));
    wall.wMonth = static_cast<WORD>(unsigned(date.month()));
    wall.wDay = static_cast<WORD>(unsigned(date.day()));
    wall.wHour = static_cast<WORD>(time.hours().count());
    wall.wMinute = static_cast<WORD>(time.minutes().count());
    wall.wSecond = static_cast<WORD>(time.seconds().count());
    SYSTEMTIME utc{};
    FILETIME ticks{};
    EXPECT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &wall, &utc));
    EXPECT_TRUE(SystemTimeToFileTime(&utc, &ticks));
    return static_cast<std::uint64_t>(ticks.dwHighDateTime) << 32 | ticks.dwLowDateTime;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The $R and $I entries of a Recycle Bin folder.
std::set<std::wstring> StoreNames(const fs::path& folder) {
    std::set<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// Stores of the test's own: drive C's bin always, drive D's when a test asks for it; the items
// were deleted from C:\docs, a folder of the sandbox.
class PurgeCommandTest : public testing::Test {
  protected:
    PurgeCommandTest()
        : docs_(sandbox_.root() / L"C" / L"docs"),
          cutoff_(CalcCutoff({.byDate = false, .daysText = "30"}, floor<days>(now_))) {
        sandbox_.RequireInside(store_.folder());
    }

    // A second drive, D, beside C.
    fs::path UseDriveD() {
        const fs::path volume = sandbox_.root() / L"D";
        const fs::path folder = volume / L"$Recycle.Bin" / Widen(DefaultRecycleRoots().userSid);
        fs::create_directories(folder);
        sandbox_.UseVolumes({sandbox_.root() / L"C", volume});
        return folder;
    }

    // $R<id> made by make, with an $I that gives size and the deletion time.
    void AddItem(const fs::path& folder, const std::wstring& id,
                 const std::function<void(const fs::path&)>& make, std::uint64_t size,
                 std::uint64_t deletedAt) const {
        sandbox_.RequireInside(folder);
        make(folder / (L"$R" + id));
        const std::wstring original = (docs_ / id).wstring();
        StoreSandbox::WriteFile(
            folder / (L"$I" + id),
            test::RecordVersion2(size, deletedAt,
                                 std::u16string(original.begin(), original.end())));
    }
    void AddFile(const fs::path& folder, const std::wstring& id, std::uint64_t size,
                 std::uint64_t deletedAt) const {
        AddItem(
            folder, id,
            [&](const fs::path& p) { StoreSandbox::WriteFile(p, std::string(size, 'x')); }, size,
            deletedAt);
    }

    // A dry run's line for an item of AddItem.
    std::string Line(const std::wstring& id, std::uint64_t deletedAt, std::uint64_t size,
                     const std::string& rule) const {
        return FormatDateText(*LocalMomentOfFileTime(deletedAt), DeletedTextFormat()) + "\t" +
               SizeTextFromBytes(size) + "\t" + Narrow((docs_ / id).wstring()) + "\t" + rule;
    }

    StoreSandbox sandbox_;
    test::RecycleStore store_{sandbox_};
    fs::path docs_;
    Moment now_ = LocalNow();
    std::uint64_t nowTicks_ = FileTimeNow();
    Moment cutoff_;
};

TEST_F(PurgeCommandTest, ADryRunListsExactlyWhatARunThenRemoves) {
    const std::string cutoffDate = IsoDate(floor<days>(cutoff_));
    struct Case {
        std::vector<std::string> cutoffArgs;
        std::string rule;
        std::string analysisLine;
    };
    const Case cases[] = {
        {{"--days", "30"}, "30 天前删除", "回收站中有 30 天前删除文件或文件夹：2项"},
        {{"--before", cutoffDate},
         cutoffDate + " 前删除",
         "回收站中有 " + cutoffDate + " 前删除文件或文件夹：2项"},
    };
    const fs::path keep = sandbox_.root() / L"keep";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        fs::remove_all(store_.folder());
        fs::create_directories(store_.folder());
        StoreSandbox::WriteFile(keep / L"precious", "keep");
        // Old: a second before the cutoff, and long before. Kept: at the cutoff, and now.
        const std::uint64_t justOld = FileTimeOfLocal(cutoff_) - kTicksPerSecond;
        const std::uint64_t longOld = FileTimeOfLocal(cutoff_) - 40 * kTicksPerDay;
        AddFile(store_.folder(), L"report.txt", 3000, justOld);
        AddItem(
            store_.folder(), L"tree",
            [](const fs::path& p) {
                StoreSandbox::WriteFile(p / L"sub" / L"deeper" / L"file", std::string(5000, 'd'));
                StoreSandbox::WriteFile(p / L"\u6587\u6863.txt", "doc");
            },
            5000, longOld);
        AddFile(store_.folder(), L"name with spaces", 6, FileTimeOfLocal(cutoff_));
        AddFile(store_.folder(), L"fresh.txt", 5, nowTicks_);

        const auto before = TreeBelow(sandbox_.root());
        std::vector<std::string> dryArgs = c.cutoffArgs;
        dryArgs.push_back("--dry-run");
        const ToolRun dry = Purge(dryArgs);
        EXPECT_EQ(dry.status, 0) << dry.err;
        EXPECT_EQ(TreeBelow(sandbox_.root()), before);
        EXPECT_EQ(Lines(dry.out), (std::vector<std::string>{
                                      Line(L"tree", longOld, 5000, c.rule),
                                      Line(L"report.txt", justOld, 3000, c.rule),
                                      c.analysisLine,
                                      "合计占用空间：8KB",
                                  }));

        const ToolRun run = Purge(c.cutoffArgs);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "删除文件或文件夹：2项\n释放空间：8KB\n");
        EXPECT_EQ(StoreNames(store_.folder()),
                  (std::set<std::wstring>{L"$Rname with spaces", L"$Iname with spaces",
                                          L"$Rfresh.txt", L"$Ifresh.txt"}));
        EXPECT_EQ(StoreSandbox::ReadFile(keep / L"precious"), "keep");
    }
}

// Every command line that cannot be run exits with 2 and says why before any bin is read: a
// clear killed earlier left an item in the claim folder, which reading would put back, and it
// is still there.
TEST_F(PurgeCommandTest, UsageErrorsExitBeforeAnyTrashIsRead) {
    // Its $R in the run folder, its $I where it was.
    const fs::path run = store_.folder() / L"$Varnelo" / L"run-0123456789abcdef";
    AddFile(store_.folder(), L"LEFT.txt", 100, nowTicks_ - 400 * kTicksPerDay);
    fs::create_directories(run);
    fs::rename(store_.folder() / L"$RLEFT.txt", run / L"$RLEFT.txt");
    AddFile(store_.folder(), L"OLD.txt", 1000, nowTicks_ - 400 * kTicksPerDay);
    const auto before = TreeBelow(sandbox_.root());

    for (const test::UsageCase& c : test::UsageCases(floor<days>(now_))) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ToolRun r = Purge(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "varnelo-purge: " + c.message + "\n" + test::kPurgeUsage + "\n");
        EXPECT_EQ(TreeBelow(sandbox_.root()), before);
    }
    const ToolRun version = Purge({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "varnelo-purge 1.2\n");
    const ToolRun help = Purge({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with(test::kPurgeUsage + "\n")) << help.out;
    EXPECT_NE(help.out.find("各固定驱动器上您的回收站"), std::string::npos) << help.out;
    EXPECT_EQ(TreeBelow(sandbox_.root()), before);

    // The same bin, read: the left item goes back and, being old, is cleared.
    const ToolRun cleared = Purge({"--days", "30"});
    EXPECT_EQ(cleared.status, 0) << cleared.err;
    EXPECT_EQ(cleared.out, "删除文件或文件夹：2项\n释放空间：2KB\n");
    EXPECT_TRUE(StoreNames(store_.folder()).empty());
}

// A folder item with a file another program holds open cannot be removed completely: it goes
// back to the bin with its $I, the command says so and exits with 1, and the rest is cleared.
TEST_F(PurgeCommandTest, AnItemThatCannotBeRemovedGivesExitOneAndHonestLines) {
    const std::uint64_t old = nowTicks_ - 60 * kTicksPerDay;
    AddItem(
        store_.folder(), L"project",
        [](const fs::path& p) {
            StoreSandbox::WriteFile(p / L"notes.txt", "notes");
            StoreSandbox::WriteFile(p / L"held.txt", "held");
        },
        2048, old);
    AddFile(store_.folder(), L"old.txt", 3, old);
    AddFile(store_.folder(), L"new.txt", 3, nowTicks_);
    const std::string record = StoreSandbox::ReadFile(store_.folder() / L"$Iproject");
    const HANDLE holder =
        CreateFileW((store_.folder() / L"$Rproject" / L"held.txt").c_str(), GENERIC_READ,
                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    const ToolRun r = Purge({"--days", "30"});
    CloseHandle(holder);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "删除文件或文件夹：1项\n释放空间：1KB\n未能删除文件或文件夹：1项\n");
    EXPECT_EQ(StoreSandbox::ReadFile(store_.folder() / L"$Rproject" / L"held.txt"), "held");
    EXPECT_EQ(StoreSandbox::ReadFile(store_.folder() / L"$Iproject"), record);
    EXPECT_FALSE(Exists(store_.folder() / L"$Rold.txt"));
    EXPECT_TRUE(Exists(store_.folder() / L"$Rnew.txt"));
}

// "Keep each drive's bin at 1 MiB": the items deleted longest ago go, on C and on D, and
// nothing newer; an item of the last day stays whatever the size. The dry run names the rule
// that takes each item, and the run removes exactly those.
TEST_F(PurgeCommandTest, TheSizeLimitTakesTheOldestOfEachDrivesBin) {
    const fs::path driveD = UseDriveD();
    const std::uint64_t t400 = nowTicks_ - 400 * kTicksPerDay;
    const std::uint64_t t300 = nowTicks_ - 300 * kTicksPerDay;
    const std::uint64_t t200 = nowTicks_ - 200 * kTicksPerDay;
    const std::uint64_t t100 = nowTicks_ - 100 * kTicksPerDay;
    AddFile(store_.folder(), L"C-400", MiB, t400);
    AddFile(store_.folder(), L"C-300", MiB, t300);
    AddFile(store_.folder(), L"C-20", MiB, nowTicks_ - 20 * kTicksPerDay);
    AddFile(driveD, L"D-200", MiB / 2, t200);
    AddFile(driveD, L"D-100", MiB / 2, t100);
    AddFile(driveD, L"D-today", MiB, nowTicks_ - 7200 * kTicksPerSecond);
    const auto before = TreeBelow(sandbox_.root());

    const ToolRun bySize = Purge({"--max-size", "1M", "--dry-run"});
    EXPECT_EQ(bySize.status, 0) << bySize.err;
    EXPECT_EQ(Lines(bySize.out), (std::vector<std::string>{
                                     Line(L"C-400", t400, MiB, "回收站上限 1M"),
                                     Line(L"C-300", t300, MiB, "回收站上限 1M"),
                                     Line(L"D-200", t200, MiB / 2, "回收站上限 1M"),
                                     Line(L"D-100", t100, MiB / 2, "回收站上限 1M"),
                                     "回收站上限 1M：4项，3,072KB",
                                     "合计：4项，3,072KB",
                                 }));
    const ToolRun both = Purge({"--days", "150", "--max-size=1MiB", "--dry-run"});
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(Lines(both.out), (std::vector<std::string>{
                                   Line(L"C-400", t400, MiB, "150 天前删除"),
                                   Line(L"C-300", t300, MiB, "150 天前删除"),
                                   Line(L"D-200", t200, MiB / 2, "150 天前删除"),
                                   Line(L"D-100", t100, MiB / 2, "回收站上限 1MiB"),
                                   "150 天前删除：3项，2,560KB",
                                   "回收站上限 1MiB：1项，512KB",
                                   "合计：4项，3,072KB",
                               }));
    EXPECT_EQ(TreeBelow(sandbox_.root()), before);

    const ToolRun run = Purge({"--max-size", "1M"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "删除文件或文件夹：4项\n释放空间：3072KB\n回收站上限 1M：4项，3072KB\n");
    EXPECT_EQ(StoreNames(store_.folder()), (std::set<std::wstring>{L"$RC-20", L"$IC-20"}));
    EXPECT_EQ(StoreNames(driveD), (std::set<std::wstring>{L"$RD-today", L"$ID-today"}));
}

// The drives' free space as the test sets it, over the real bins and file system.
class SmallVolumes final : public VolumeSpaceReader {
  public:
    std::optional<VolumeSpace> SpaceOf(const TrashDirRef&) override { return space; }
    VolumeSpace space;
};
class PurgeOnSmallVolumes final : public PurgeSystem {
  public:
    TrashContents ReadTrash() override { return real_->ReadTrash(); }
    FileSystem& Files() override { return real_->Files(); }
    const TrashLayout& Layout() const override { return real_->Layout(); }
    char Separator() const override { return real_->Separator(); }
    LocaleTexts Texts() const override { return real_->Texts(); }
    VolumeSpaceReader& Space() override { return volumes; }
    void Cleared() override { real_->Cleared(); }
    SmallVolumes volumes;

  private:
    std::unique_ptr<PurgeSystem> real_ = MakePurgeSystem();
};

// "Keep 3 MiB free" on a drive of 8 MiB with 1.5 MiB free: the two oldest items go, over the
// bins of both drives that lie on it. What free space Windows tells is the system's own (the
// host's, under Wine): the command asked for all of it takes every item but the last day's.
TEST_F(PurgeCommandTest, TheFreeSpaceRuleTakesTheOldestUntilTheDriveHasTheSpace) {
    const fs::path driveD = UseDriveD();
    const std::uint64_t t300 = nowTicks_ - 300 * kTicksPerDay;
    const std::uint64_t t200 = nowTicks_ - 200 * kTicksPerDay;
    AddFile(store_.folder(), L"old-300", MiB, t300);
    AddFile(driveD, L"old-200", MiB, t200);
    AddFile(store_.folder(), L"old-100", MiB, nowTicks_ - 100 * kTicksPerDay);
    AddFile(driveD, L"new", MiB, nowTicks_ - 3600 * kTicksPerSecond);

    std::ostringstream out;
    std::ostringstream err;
    PurgeOnSmallVolumes system;
    system.volumes.space = {.freeBytes = 3 * MiB / 2, .totalBytes = 8 * MiB};
    PurgeRequest request = ParsePurgeArguments({"--min-free", "3M", "--dry-run"}, LocalNow());
    EXPECT_EQ(RunPurge(request, system, out, err), 0);
    EXPECT_EQ(Lines(out.str()), (std::vector<std::string>{
                                    Line(L"old-300", t300, MiB, "可用空间下限 3M"),
                                    Line(L"old-200", t200, MiB, "可用空间下限 3M"),
                                    "可用空间下限 3M：2项，2,048KB",
                                    "合计：2项，2,048KB",
                                }));
    out.str("");
    request.action = PurgeRequest::Action::Clear;
    EXPECT_EQ(RunPurge(request, system, out, err), 0);
    EXPECT_EQ(out.str(), "删除文件或文件夹：2项\n释放空间：2048KB\n可用空间下限 3M：2项，2048KB\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(StoreNames(store_.folder()), (std::set<std::wstring>{L"$Rold-100", L"$Iold-100"}));
    EXPECT_EQ(StoreNames(driveD), (std::set<std::wstring>{L"$Rnew", L"$Inew"}));

    const ToolRun none = Purge({"--min-free", "0%"});
    EXPECT_EQ(none.out, "删除文件或文件夹：0项\n释放空间：0KB\n可用空间下限 0%：0项，0KB\n");
    const ToolRun all = Purge({"--min-free", "100%"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, "删除文件或文件夹：1项\n释放空间：1024KB\n可用空间下限 100%：1项，1024KB\n");
    EXPECT_EQ(StoreNames(driveD), (std::set<std::wstring>{L"$Rnew", L"$Inew"}));
}

// The space Windows tells is that of the folder that was listed, and nothing for another.
TEST_F(PurgeCommandTest, DiskFreeSpaceTellsTheListedFoldersVolume) {
    const TrashContents contents = store_.Read();
    ASSERT_EQ(contents.trashDirs.size(), 1u);
    DiskFreeSpace disk;
    const std::optional<VolumeSpace> space = disk.SpaceOf(contents.trashDirs[0]);
    ASSERT_TRUE(space);
    EXPECT_GT(space->totalBytes, 0u);
    EXPECT_LE(space->freeBytes, space->totalBytes);
    TrashDirRef other = contents.trashDirs[0];
    other.id.inode += 1;
    EXPECT_FALSE(disk.SpaceOf(other));
}

// The daily task's program has no console window; it runs the same command, and its exit
// status is the run's.
TEST_F(PurgeCommandTest, TheWindowlessProgramRunsTheSameCommand) {
    AddFile(store_.folder(), L"old.txt", 100, nowTicks_ - 40 * kTicksPerDay);
    AddFile(store_.folder(), L"new.txt", 100, nowTicks_);
    EXPECT_EQ(RunProgram(VARNELO_PURGEW_FROM_TESTS, {"--days"}).status, 2);
    const ToolRun run = RunProgram(VARNELO_PURGEW_FROM_TESTS, {"--days", "30"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "删除文件或文件夹：1项\n释放空间：1KB\n");
    EXPECT_EQ(StoreNames(store_.folder()), (std::set<std::wstring>{L"$Rnew.txt", L"$Inew.txt"}));
}

// On a console the lines are written as UTF-16, so they read in Chinese whatever the
// console's code page; here one whose code page has no Chinese at all.
TEST(PurgeConsoleTest, ChineseReachesAConsoleWhateverItsCodePage) {
    FreeConsole();
    if (!AllocConsole()) GTEST_SKIP() << "no console can be made here";
    ASSERT_TRUE(SetConsoleOutputCP(437));
    const HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    // Wide enough for the usage on one line.
    SetConsoleScreenBufferSize(screen, {200, 100});
    const std::wstring command =
        L"\"" + test::PathBesideTests(VARNELO_PURGE_FROM_TESTS) + L"\" --days";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring line = command;
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    WaitForSingleObject(process.hProcess, 20000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(code, 2u);

    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
    std::wstring shown;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring text(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(text.size()), {0, row},
                                    &read);
        shown += text.substr(0, text.find_last_not_of(L' ') + 1) + L"\n";
    }
    CloseHandle(screen);
    FreeConsole();
    EXPECT_NE(shown.find(L"varnelo-purge: --days \u540e\u7f3a\u5c11\u53d6\u503c"),
              std::wstring::npos)
        << Narrow(shown);
    EXPECT_NE(shown.find(Widen(test::kPurgeUsage)), std::wstring::npos) << Narrow(shown);
}

}  // namespace
}  // namespace varnelo
