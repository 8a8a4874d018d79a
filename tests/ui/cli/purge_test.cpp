// varnelo-purge: its command line read in-process, then the command run as a real process
// over trash made by trash-put and gio, and its systemd units and manual page checked by
// the tools that read them.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/old_items_scan.h"
#include "platform/posix/locale_text.h"
#include "tests/platform/posix/real_trash.h"
#include "tests/support/private_mounts.h"
#include "tests/support/run_tool.h"
#include "tests/support/sandbox.h"
#include "ui/cli/purge.h"

namespace varnelo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::Listing;
using test::RunTool;
using test::Sandbox;
using test::ToolRun;

std::string IsoDate(Day day) {
    const year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()));
    return text;
}

// As a .trashinfo writes a deletion date.
std::string TrashInfoDate(Moment m) {
    const Day day = floor<days>(m);
    const hh_mm_ss<seconds> time{m - day};
    char text[16];
    std::snprintf(text, sizeof text, "T%02d:%02d:%02d", int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()));
    return IsoDate(day) + text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::set<std::string> EntryNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

ToolRun Purge(const std::vector<std::string>& args) {
    std::vector<std::string> command = {VARNELO_PURGE_PATH};
    command.insert(command.end(), args.begin(), args.end());
    return RunTool(command);
}

// ---------------------------------------------------------------- the command line

TEST(PurgeArgumentsTest, GivesTheWindowsCutoff) {
    const Day today = Day{year{2026} / December / 13};
    struct Case {
        std::vector<std::string> args;
        PurgeRequest::Action action;
        Moment cutoff;
        CutoffControls sameAsWindow;
    };
    const Case cases[] = {
        {{"--days", "30"},
         PurgeRequest::Action::Clear,
         Moment{Day{year{2026} / November / 13}},
         {.byDate = false, .daysText = "30"}},
        {{"--days=0", "--dry-run"},
         PurgeRequest::Action::DryRun,
         Moment{today},
         {.byDate = false, .daysText = "0"}},
        {{"--dry-run", "--before", "2024-03-01"},
         PurgeRequest::Action::DryRun,
         Moment{Day{year{2024} / March / 1}},
         {.byDate = true, .pickerValue = Moment{Day{year{2024} / March / 1}}}},
        {{"--before=2026-12-13"},
         PurgeRequest::Action::Clear,
         Moment{today},
         {.byDate = true, .pickerValue = Moment{today}}},
        {{"--days", "30", "--help"}, PurgeRequest::Action::Help, {}, {}},
        {{"--version"}, PurgeRequest::Action::Version, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const PurgeRequest request = ParsePurgeArguments(c.args, today);
        EXPECT_EQ(request.action, c.action);
        if (c.action == PurgeRequest::Action::Help || c.action == PurgeRequest::Action::Version)
            continue;
        EXPECT_EQ(request.cutoff, c.cutoff);
        EXPECT_EQ(request.cutoff, CalcCutoff(c.sameAsWindow, today));
        EXPECT_EQ(request.controls.byDate, c.sameAsWindow.byDate);
    }
    // The day after today is the first one refused, as in the window.
    EXPECT_THROW(ParsePurgeArguments({"--before", "2026-12-14"}, today), UsageError);
    EXPECT_THROW(ParsePurgeArguments({"--days", "-1"}, today), UsageError);
}

// ---------------------------------------------------------------- the command

// Trash made by the peers in a sandbox, the command run over it as a user would.
class PurgeCommandTest : public testing::Test {
  protected:
    PurgeCommandTest()
        : trash(sandbox.homeTrash()),
          docs(sandbox.home() / "docs"),
          cutoff(CalcCutoff({.byDate = false, .daysText = "30"}, Today())) {
        sandbox.RequireInside(trash);
    }

    // Writes the files the peers trash: two files, a folder tree holding a link to a folder
    // outside the trash, and one more file.
    std::vector<std::string> MakeOriginals() const {
        Sandbox::WriteFile(docs / "report.txt", std::string(3000, 'r'));
        Sandbox::WriteFile(docs / "name with spaces", "spaces");
        Sandbox::WriteFile(docs / "tree/sub/deeper/file", std::string(5000, 'd'));
        Sandbox::WriteFile(docs / "fresh.txt", "fresh");
        Sandbox::WriteFile(sandbox.root() / "keep/precious", "keep");
        fs::create_directory_symlink(sandbox.root() / "keep", docs / "tree/sub/to-keep");
        return {(docs / "report.txt").string(), (docs / "name with spaces").string(),
                (docs / "tree").string(), (docs / "fresh.txt").string()};
    }

    // Sets the deletion date the peer wrote for the entry called name.
    void Backdate(const std::string& name, Moment deleted) const {
        const fs::path info = trash / "info" / (name + ".trashinfo");
        std::string text = Sandbox::ReadFile(info);
        const std::size_t at = text.find("DeletionDate=");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at + 13, text.find('\n', at) - at - 13, TrashInfoDate(deleted));
        Sandbox::WriteFile(info, text);
    }

    std::set<std::string> TrashListPaths() const { return test::TrashListedInside(sandbox.root()); }

    Sandbox sandbox;
    fs::path trash;
    fs::path docs;
    Moment cutoff;
};

TEST_F(PurgeCommandTest, ADryRunListsExactlyWhatARunThenRemoves) {
    struct Case {
        const char* peer;
        std::vector<std::string> trashCommand;
        std::vector<std::string> cutoffArgs;
        std::string analysisLine;
    };
    const std::string cutoffDate = IsoDate(floor<days>(cutoff));
    const Case cases[] = {
        {"trash-put", {"trash-put"}, {"--days", "30"}, "回收站中有 30 天前删除文件或文件夹：2项"},
        {"gio trash",
         {"env", "GIO_USE_VFS=local", "gio", "trash"},
         {"--before", cutoffDate},
         "回收站中有 " + cutoffDate + " 前删除文件或文件夹：2项"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peer);
        fs::remove_all(trash);
        fs::remove_all(docs);
        fs::remove_all(sandbox.root() / "keep");
        std::vector<std::string> command = c.trashCommand;
        for (const std::string& path : MakeOriginals()) command.push_back(path);
        ASSERT_EQ(RunTool(command).status, 0);
        ASSERT_EQ(EntryNames(trash / "files"),
                  (std::set<std::string>{"report.txt", "name with spaces", "tree", "fresh.txt"}));
        // Old: a second before the cutoff, and long before. Kept: at the cutoff, and now.
        Backdate("report.txt", cutoff - seconds{1});
        Backdate("tree", cutoff - days{40});
        Backdate("name with spaces", cutoff);

        const auto before = Listing(trash);
        std::vector<std::string> dryArgs = c.cutoffArgs;
        dryArgs.push_back("--dry-run");
        const ToolRun dry = Purge(dryArgs);
        EXPECT_EQ(dry.status, 0) << dry.err;
        EXPECT_EQ(Listing(trash), before);
        const std::vector<std::string> lines = Lines(dry.out);
        ASSERT_EQ(lines.size(), 4u) << dry.out;
        std::set<std::string> listed;
        for (int i = 0; i < 2; ++i) {
            const std::size_t tab = lines[i].rfind('\t');
            ASSERT_NE(tab, std::string::npos) << lines[i];
            listed.insert(lines[i].substr(tab + 1));
        }
        EXPECT_EQ(listed, (std::set<std::string>{(docs / "report.txt").string(),
                                                 (docs / "tree").string()}));
        EXPECT_EQ(lines[2], c.analysisLine);
        EXPECT_EQ(lines[3], "合计占用空间：8KB");  // 3 KB and 5 KB

        const ToolRun run = Purge(c.cutoffArgs);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "删除文件或文件夹：2项\n释放空间：8KB\n");
        EXPECT_EQ(EntryNames(trash / "files"),
                  (std::set<std::string>{"name with spaces", "fresh.txt"}));
        EXPECT_EQ(EntryNames(trash / "info"),
                  (std::set<std::string>{"name with spaces.trashinfo", "fresh.txt.trashinfo"}));
        EXPECT_EQ(TrashListPaths(), (std::set<std::string>{(docs / "name with spaces").string(),
                                                           (docs / "fresh.txt").string()}));
        EXPECT_EQ(Sandbox::ReadFile(sandbox.root() / "keep/precious"), "keep");
    }
}

// Every command line that cannot be run exits with 2 and says why before any trash is
// read: a clear killed earlier left an item in the claim folder, which the next reading of
// the trash would put back, and it is still there.
TEST_F(PurgeCommandTest, UsageErrorsExitBeforeAnyTrashIsRead) {
    const fs::path run = trash / ".varnelo-expunged/run-0123456789abcdef";
    for (const fs::path& own : {run.parent_path(), run, run / "files", run / "info"}) {
        fs::create_directories(own);
        fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace);
    }
    Sandbox::WriteFile(run / "files/left", "left by a killed clear");
    Sandbox::WriteFile(run / "info/left.trashinfo",
                       test::TrashInfoText("/home/u/left", "2020-01-01T10:00:00"));
    Sandbox::WriteFile(trash / "files/old", "old");
    Sandbox::WriteFile(trash / "info/old.trashinfo",
                       test::TrashInfoText("/home/u/old", "2020-01-01T10:00:00"));
    const auto before = Listing(trash);

    const std::string tomorrow = IsoDate(Today() + days{1});
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;    // all of it
        std::string error;  // the message, followed by the usage
    };
    const Case cases[] = {
        {{}, 2, "", "请用 --days 或 --before 给出截止日期"},
        {{"--dry-run"}, 2, "", "请用 --days 或 --before 给出截止日期"},
        {{"--days", "30", "--before", "2020-01-01"}, 2, "", "--days 与 --before 只能选用其一"},
        {{"--days", "3", "--days", "4"}, 2, "", "--days 只能给出一次"},
        {{"--days"}, 2, "", "--days 后缺少取值"},
        {{"--days", "thirty"}, 2, "", "天数不是整数：'thirty'"},
        {{"--days", "1.5"}, 2, "", "天数不是整数：'1.5'"},
        {{"--days="}, 2, "", "天数不是整数：''"},
        {{"--days", "-1"}, 2, "", "天数不能为负数：'-1'"},
        {{"--before", "2023-02-29"}, 2, "", "不是有效的日期（应为 YYYY-MM-DD）：'2023-02-29'"},
        {{"--before", "20-01-01"}, 2, "", "不是有效的日期（应为 YYYY-MM-DD）：'20-01-01'"},
        {{"--before", tomorrow}, 2, "", "截止日期不能晚于今天：'" + tomorrow + "'"},
        {{"--days", "30", "--all"}, 2, "", "无法识别的参数：'--all'"},
        {{"--days", "30", "30"}, 2, "", "无法识别的参数：'30'"},
        {{"--dry-run=yes", "--days", "30"}, 2, "", "无法识别的参数：'--dry-run=yes'"},
        {{"--version"}, 0, "varnelo-purge 1.2\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ToolRun r = Purge(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.error.empty() ? ""
                                         : "varnelo-purge: " + c.error + "\n" +
                                               "用法：varnelo-purge (--days N | --before "
                                               "YYYY-MM-DD) [--dry-run]\n");
        EXPECT_EQ(Listing(trash), before);
    }
    const ToolRun help = Purge({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("用法：varnelo-purge")) << help.out;
    EXPECT_EQ(Listing(trash), before);

    // The same trash, read: the left item goes back and, being old, is cleared.
    const ToolRun cleared = Purge({"--days", "30"});
    EXPECT_EQ(cleared.status, 0) << cleared.err;
    EXPECT_EQ(cleared.out, "删除文件或文件夹：2项\n释放空间：2KB\n");
    EXPECT_FALSE(fs::exists(trash / ".varnelo-expunged"));
    EXPECT_TRUE(fs::is_empty(trash / "files"));
}

// A folder item with another file system mounted inside it cannot be removed completely: it
// goes back to the trash, the command says so and exits with 1, and the rest is cleared.
TEST_F(PurgeCommandTest, AnItemThatCannotBeRemovedGivesExitOneAndHonestLines) {
    Sandbox::WriteFile(docs / "project/notes.txt", "notes");
    fs::create_directories(docs / "project/mnt");
    Sandbox::WriteFile(docs / "old.txt", "old");
    Sandbox::WriteFile(docs / "new.txt", "new");
    ASSERT_EQ(RunTool({"trash-put", (docs / "project").string(), (docs / "old.txt").string(),
                       (docs / "new.txt").string()})
                  .status,
              0);
    Backdate("project", cutoff - days{5});
    Backdate("old.txt", cutoff - days{5});

    const fs::path mountPoint = trash / "files/project/mnt";
    const auto outcome = test::InPrivateMounts([&]() -> std::string {
        if (mount("varnelo-test", mountPoint.c_str(), "tmpfs", 0, nullptr) != 0) return "no mount";
        Sandbox::WriteFile(mountPoint / "on-other-volume", "keep");
        const ToolRun r = Purge({"--days", "30"});
        std::string text = "exit " + std::to_string(r.status) + "\n" + r.out;
        if (Sandbox::ReadFile(mountPoint / "on-other-volume") == "keep") text += "kept\n";
        return text;
    });
    if (!outcome || *outcome == "no mount") GTEST_SKIP() << "cannot mount here";
    EXPECT_EQ(*outcome,
              "exit 1\n删除文件或文件夹：1项\n释放空间：1KB\n未能删除文件或文件夹：1项\nkept\n");
    EXPECT_EQ(EntryNames(trash / "files"), (std::set<std::string>{"project", "new.txt"}));
    EXPECT_EQ(TrashListPaths(),
              (std::set<std::string>{(docs / "project").string(), (docs / "new.txt").string()}));
}

// ---------------------------------------------------------------- what is installed with it

bool OnPath(const std::string& program) {
    return RunTool({"sh", "-c", "command -v " + program}, true).status == 0;
}

// systemd reads the units as a user manager would, with the command where the test built
// it; any warning counts.
TEST(PurgeUnitsTest, SystemdAcceptsTheTimerAndItsService) {
    if (!OnPath("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
    Sandbox sandbox;
    const std::string service = Sandbox::ReadFile(VARNELO_PURGE_SERVICE);
    const std::string execStart = "ExecStart=" VARNELO_PURGE_INSTALLED " --days %i\n";
    const std::size_t at = service.find(execStart);
    ASSERT_NE(at, std::string::npos) << service;

    const auto verify = [&](const std::string& program) {
        std::string text = service;
        text.replace(at, execStart.size(), "ExecStart=" + program + " --days %i\n");
        const fs::path units = sandbox.root() / "units";
        Sandbox::WriteFile(units / "varnelo-purge@30.service", text);
        fs::copy_file(VARNELO_PURGE_TIMER, units / "varnelo-purge@30.timer",
                      fs::copy_options::overwrite_existing);
        return RunTool({"systemd-analyze", "--user", "--man=no", "verify",
                        (units / "varnelo-purge@30.service").string(),
                        (units / "varnelo-purge@30.timer").string()});
    };
    const ToolRun good = verify(VARNELO_PURGE_PATH);
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.err, "");
    // The check can fail: a command that is not there is found out.
    EXPECT_NE(verify((sandbox.root() / "missing").string()).status, 0);
}

TEST(PurgeManualTest, GroffReadsTheManualPageWithoutAWarning) {
    if (!OnPath("groff")) GTEST_SKIP() << "groff is not installed";
    const ToolRun r = RunTool({"groff", "-man", "-ww", "-z", VARNELO_PURGE_MANUAL});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace varnelo
