// varnelo-purge run as a real process over trash made by trash-put and gio, and over volumes
// of the test's own, and its systemd units and manual page checked by the tools that read
// them.
#include <sys/mount.h>
#include <sys/statvfs.h>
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
#include "tests/ui/cli/purge_cases.h"
#include "ui/cli/purge.h"
#include "ui/cli/purge_system.h"

namespace varnelo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::Listing;
using test::RunTool;
using test::Sandbox;
using test::ToolRun;

using test::IsoDate;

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

// A dry run's line: date, size, original path, rule.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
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

    // An item as a trasher leaves it: its entry of bytes bytes, and its record.
    void PutInTrash(const fs::path& trashDir, const std::string& name, std::size_t bytes,
                    Moment deleted) const {
        sandbox.RequireInside(trashDir);
        Sandbox::WriteFile(trashDir / "files" / name, std::string(bytes, 'x'));
        Sandbox::WriteFile(trashDir / "info" / (name + ".trashinfo"),
                           test::TrashInfoText((docs / name).string(), TrashInfoDate(deleted)));
    }

    // A volume's trash directory under root, which stands in for the only volume.
    fs::path UseVolume(const fs::path& root) const {
        setenv("VARNELO_VOLUME_ROOTS", root.c_str(), 1);
        const fs::path volumeTrash = root / (".Trash-" + std::to_string(getuid()));
        fs::create_directories(volumeTrash);
        fs::permissions(volumeTrash, fs::perms::owner_all);
        return volumeTrash;
    }

    Sandbox sandbox;
    fs::path trash;
    fs::path docs;
    Moment cutoff;
    Moment now = LocalNow();
};

TEST_F(PurgeCommandTest, ADryRunListsExactlyWhatARunThenRemoves) {
    struct Case {
        const char* peer;
        std::vector<std::string> trashCommand;
        std::vector<std::string> cutoffArgs;
        std::string rule;  // as each listed item names it
        std::string analysisLine;
    };
    const std::string cutoffDate = IsoDate(floor<days>(cutoff));
    const Case cases[] = {
        {"trash-put",
         {"trash-put"},
         {"--days", "30"},
         "30 天前删除",
         "回收站中有 30 天前删除文件或文件夹：2项"},
        {"gio trash",
         {"env", "GIO_USE_VFS=local", "gio", "trash"},
         {"--before", cutoffDate},
         cutoffDate + " 前删除",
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
            const std::vector<std::string> fields = Fields(lines[i]);
            ASSERT_EQ(fields.size(), 4u) << lines[i];
            listed.insert(fields[2]);
            EXPECT_EQ(fields[3], c.rule);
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

    for (const test::UsageCase& c : test::UsageCases(Today())) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ToolRun r = Purge(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "varnelo-purge: " + c.message + "\n" + test::kPurgeUsage + "\n");
        EXPECT_EQ(Listing(trash), before);
    }
    const ToolRun version = Purge({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "varnelo-purge 1.2\n");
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

// A claim folder that is not the program's own (here a link to a folder of the user's, with
// a run folder's shape inside) is never used: nothing in it is touched, its trash is not
// cleared, and the command says why on standard error and exits with 1.
TEST_F(PurgeCommandTest, AClaimFolderThatIsNotItsOwnLeavesItsTrashAndSaysWhy) {
    Sandbox::WriteFile(docs / "old.txt", "old");
    ASSERT_EQ(RunTool({"trash-put", (docs / "old.txt").string()}).status, 0);
    Backdate("old.txt", cutoff - days{5});
    const fs::path elsewhere = sandbox.root() / "elsewhere";
    Sandbox::WriteFile(elsewhere / "run-0123456789abcdef/files/x", "the user's");
    Sandbox::WriteFile(elsewhere / ".directorysizes.1.2.3", "the user's too");
    fs::create_directory_symlink(elsewhere, trash / ".varnelo-expunged");
    const auto before = Listing(sandbox.root());

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--days", "30", "--dry-run"}, {"--days", "30"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ToolRun r = Purge(args);
        EXPECT_EQ(Listing(sandbox.root()), before);
        if (args.size() == 3) continue;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "删除文件或文件夹：0项\n释放空间：0KB\n未能删除文件或文件夹：1项\n");
        EXPECT_EQ(r.err, "varnelo-purge: 不是本程序自己的文件夹，所在的回收站未清除：" +
                             (trash / ".varnelo-expunged").string() + "\n");
    }
}

// "Keep each trash directory at 1 MiB": the items deleted longest ago go, in the home trash
// and in a volume's, and nothing newer; an item of the last day stays whatever the size. The
// dry run names the rule that takes each item, and the run removes exactly those.
TEST_F(PurgeCommandTest, TheSizeLimitTakesTheOldestOfEachTrashDirectory) {
    constexpr std::size_t MiB = 1 << 20;
    const fs::path volumeTrash = UseVolume(sandbox.root() / "volume");
    PutInTrash(trash, "home-400", MiB, now - days{400});
    PutInTrash(trash, "home-300", MiB, now - days{300});
    PutInTrash(trash, "home-20", MiB, now - days{20});
    PutInTrash(volumeTrash, "volume-200", MiB / 2, now - days{200});
    PutInTrash(volumeTrash, "volume-100", MiB / 2, now - days{100});
    PutInTrash(volumeTrash, "volume-today", MiB, now - hours{2});
    const auto homeBefore = Listing(trash);
    const auto volumeBefore = Listing(volumeTrash);
    const auto line = [&](const std::string& name, int age, const std::string& size,
                          const std::string& rule) {
        return FormatDateText(now - days{age}, DeletedTextFormat()) + "\t" + size + "\t" +
               (docs / name).string() + "\t" + rule;
    };

    const ToolRun bySize = Purge({"--max-size", "1M", "--dry-run"});
    EXPECT_EQ(bySize.status, 0) << bySize.err;
    EXPECT_EQ(Lines(bySize.out), (std::vector<std::string>{
                                     line("home-400", 400, "1,024 KB", "回收站上限 1M"),
                                     line("home-300", 300, "1,024 KB", "回收站上限 1M"),
                                     line("volume-200", 200, "512 KB", "回收站上限 1M"),
                                     line("volume-100", 100, "512 KB", "回收站上限 1M"),
                                     "回收站上限 1M：4项，3,072KB",
                                     "合计：4项，3,072KB",
                                 }));
    // With the age rule, the oldest go by age, and the size limit takes only what it
    // needs beyond them.
    const ToolRun both = Purge({"--days", "150", "--max-size=1MiB", "--dry-run"});
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(Lines(both.out), (std::vector<std::string>{
                                   line("home-400", 400, "1,024 KB", "150 天前删除"),
                                   line("home-300", 300, "1,024 KB", "150 天前删除"),
                                   line("volume-200", 200, "512 KB", "150 天前删除"),
                                   line("volume-100", 100, "512 KB", "回收站上限 1MiB"),
                                   "150 天前删除：3项，2,560KB",
                                   "回收站上限 1MiB：1项，512KB",
                                   "合计：4项，3,072KB",
                               }));
    EXPECT_EQ(Listing(trash), homeBefore);
    EXPECT_EQ(Listing(volumeTrash), volumeBefore);

    const ToolRun run = Purge({"--max-size", "1M"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "删除文件或文件夹：4项\n释放空间：3072KB\n回收站上限 1M：4项，3072KB\n");
    EXPECT_EQ(EntryNames(trash / "files"), (std::set<std::string>{"home-20"}));
    EXPECT_EQ(EntryNames(trash / "info"), (std::set<std::string>{"home-20.trashinfo"}));
    EXPECT_EQ(EntryNames(volumeTrash / "files"), (std::set<std::string>{"volume-today"}));
    EXPECT_EQ(EntryNames(volumeTrash / "info"), (std::set<std::string>{"volume-today.trashinfo"}));

    // Met now: a second run takes nothing.
    const ToolRun again = Purge({"--max-size", "1M"});
    EXPECT_EQ(again.out, "删除文件或文件夹：0项\n释放空间：0KB\n回收站上限 1M：0项，0KB\n");
}

// "Keep 3 MiB free" on a volume of 8 MiB of the test's own (a tmpfs in a mount namespace of
// its own) that has 1.5 MiB free: the two oldest items go, and the volume then has the space.
TEST_F(PurgeCommandTest, TheFreeSpaceRuleClearsASmallVolumeUntilItHasTheSpace) {
    constexpr std::size_t MiB = 1 << 20;
    const fs::path root = sandbox.root() / "small";
    fs::create_directories(root);
    const auto outcome = test::InPrivateMounts([&]() -> std::string {
        if (mount("varnelo-test", root.c_str(), "tmpfs", 0, "size=8m,mode=0755") != 0)
            return "no mount";
        const fs::path volumeTrash = UseVolume(root);
        PutInTrash(volumeTrash, "old-300", MiB, now - days{300});
        PutInTrash(volumeTrash, "old-200", MiB, now - days{200});
        PutInTrash(volumeTrash, "old-100", MiB, now - days{100});
        PutInTrash(volumeTrash, "new", MiB, now - hours{1});
        Sandbox::WriteFile(root / "filler", std::string(MiB * 5 / 2, 'f'));
        const auto freeText = [&] {
            struct statvfs space {};
            statvfs(root.c_str(), &space);
            const std::uint64_t free = std::uint64_t{space.f_bavail} * space.f_frsize;
            return free < MiB * 3 / 2 && free > MiB ? "free: below 1.5 MiB\n"
                   : free >= 3 * MiB                ? "free: 3 MiB or more\n"
                                                    : "free: something else\n";
        };
        std::string text = freeText();
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--min-free", "3M", "--dry-run"},
              std::vector<std::string>{"--min-free", "50%", "--dry-run"},
              std::vector<std::string>{"--min-free", "3M"},
              std::vector<std::string>{"--min-free", "3M"}}) {
            const ToolRun r = Purge(args);
            text += "exit " + std::to_string(r.status) + r.err + "\n";
            for (const std::string& line : Lines(r.out)) {
                const std::vector<std::string> fields = Fields(line);
                text += fields.size() == 4
                            ? fs::path(fields[2]).filename().string() + " " + fields[3] + "\n"
                            : line + "\n";
            }
        }
        text += freeText();
        for (const std::string& name : EntryNames(volumeTrash / "files")) text += name + "\n";
        return text;
    });
    if (!outcome || *outcome == "no mount") GTEST_SKIP() << "cannot mount here";
    EXPECT_EQ(*outcome,
              "free: below 1.5 MiB\n"
              "exit 0\n"
              "old-300 可用空间下限 3M\n"
              "old-200 可用空间下限 3M\n"
              "可用空间下限 3M：2项，2,048KB\n"
              "合计：2项，2,048KB\n"
              "exit 0\n"
              "old-300 可用空间下限 50%\n"
              "old-200 可用空间下限 50%\n"
              "old-100 可用空间下限 50%\n"
              "可用空间下限 50%：3项，3,072KB\n"
              "合计：3项，3,072KB\n"
              "exit 0\n"
              "删除文件或文件夹：2项\n"
              "释放空间：2048KB\n"
              "可用空间下限 3M：2项，2048KB\n"
              "exit 0\n"
              "删除文件或文件夹：0项\n"
              "释放空间：0KB\n"
              "可用空间下限 3M：0项，0KB\n"
              "free: 3 MiB or more\n"
              "new\n"
              "old-100\n");
}

// ---------------------------------------------------------------- what is installed with it

bool OnPath(const std::string& program) {
    return RunTool({"sh", "-c", "command -v " + program}, true).status == 0;
}

// systemd reads the units as a user manager would, with the command where the test built
// it, under the names the manual's commands give them; any warning counts.
TEST(PurgeUnitsTest, SystemdAcceptsTheTimersAndTheirServices) {
    if (!OnPath("systemd-analyze")) GTEST_SKIP() << "systemd-analyze is not installed";
    // As the manual enables the rules' timer.
    const ToolRun escaped = RunTool({"systemd-escape", "--template=varnelo-purge-rules@.timer",
                                     "--", "--days 30 --max-size 10G"});
    ASSERT_EQ(escaped.status, 0) << escaped.err;
    const std::string rulesTimer = Lines(escaped.out).at(0);
    const ToolRun unescaped = RunTool({"systemd-escape", "--unescape", "--instance", rulesTimer});
    EXPECT_EQ(unescaped.out, "--days 30 --max-size 10G\n");
    const std::string rulesInstance =
        rulesTimer.substr(rulesTimer.find('@') + 1, rulesTimer.size() - rulesTimer.find('@') - 7);

    struct Case {
        std::string unitTemplate;
        std::string instance;
        std::string arguments;  // of ExecStart, after the command
    };
    const Case cases[] = {
        {"varnelo-purge", "30", " --days %i"},
        {"varnelo-purge-rules", rulesInstance, " $VARNELO_PURGE_RULES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unitTemplate);
        Sandbox sandbox;
        const std::string service =
            Sandbox::ReadFile(VARNELO_PURGE_UNITS "/" + c.unitTemplate + "@.service");
        const std::string execStart = "ExecStart=" VARNELO_PURGE_INSTALLED + c.arguments + "\n";
        const std::size_t at = service.find(execStart);
        ASSERT_NE(at, std::string::npos) << service;

        const auto verify = [&](const std::string& program) {
            std::string text = service;
            text.replace(at, execStart.size(), "ExecStart=" + program + c.arguments + "\n");
            const fs::path units = sandbox.root() / "units";
            const fs::path unit = units / (c.unitTemplate + "@" + c.instance);
            Sandbox::WriteFile(unit.string() + ".service", text);
            fs::copy_file(VARNELO_PURGE_TIMERS "/" + c.unitTemplate + "@.timer",
                          unit.string() + ".timer", fs::copy_options::overwrite_existing);
            return RunTool({"systemd-analyze", "--user", "--man=no", "verify",
                            unit.string() + ".service", unit.string() + ".timer"});
        };
        const ToolRun good = verify(VARNELO_PURGE_PATH);
        EXPECT_EQ(good.status, 0) << good.err;
        EXPECT_EQ(good.err, "");
        // The check can fail: a command that is not there is found out.
        EXPECT_NE(verify((sandbox.root() / "missing").string()).status, 0);
    }
}

TEST(PurgeManualTest, GroffReadsTheManualPageWithoutAWarning) {
    if (!OnPath("groff")) GTEST_SKIP() << "groff is not installed";
    const ToolRun r = RunTool({"groff", "-man", "-ww", "-z", VARNELO_PURGE_MANUAL});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace varnelo
