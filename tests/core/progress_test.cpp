#include "core/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/clear_session.h"
#include "core/handlers.h"
#include "tests/support/fake_rows.h"
#include "tests/support/memory_file_system.h"

namespace varnelo {
namespace {

using namespace std::chrono;
using test::FakeRow;
using test::FakeRows;
using Turn = ProgressPacing::Turn;

TEST(ProgressPacingTest, ShowsTheDialogOnlyForRunsLongerThanHalfASecond) {
    const ProgressPacing::Clock::time_point start{};
    struct Step {
        milliseconds at;
        Turn turn;
    };
    const Step steps[] = {
        {0ms, Turn::ServeQuiet}, {39ms, Turn::Work},       {40ms, Turn::ServeQuiet},
        {60ms, Turn::Work},      {80ms, Turn::ServeQuiet}, {499ms, Turn::ServeQuiet},
        {520ms, Turn::Work},     {540ms, Turn::Show},      {541ms, Turn::Work},
        {580ms, Turn::Serve},    {5000ms, Turn::Serve},
    };
    ProgressPacing pacing(start);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at.count());
        EXPECT_EQ(pacing.Next(start + step.at), step.turn);
    }
}

// Stops when asked to go on after `stopAfter` items; remembers every report.
class StopAfter final : public Progress {
  public:
    explicit StopAfter(std::optional<std::size_t> stopAfter) : stopAfter_(stopAfter) {}
    bool Continue(std::size_t done, std::size_t total) override {
        reports.push_back({done, total});
        return !(stopAfter_ && done >= *stopAfter_);
    }
    std::vector<std::pair<std::size_t, std::size_t>> reports;

  private:
    std::optional<std::size_t> stopAfter_;
};

class Messages final : public MessageSink {
  public:
    void Inform(const std::string& text) override { shown.push_back(text); }
    void Warn(const std::string& text) override { shown.push_back("warning: " + text); }
    std::vector<std::string> shown;
};

const Day kToday = local_days{year{2026} / 3 / 10};
const LocaleTexts kTexts{.deletedFormat = MakeDateTextFormat(kFallbackDatePattern, "", ""),
                         .thousandsSeparator = ","};
const CutoffControls kTenDays{.byDate = false, .daysText = "10"};

// A session over an empty file system, for walks whose action removes nothing through it.
struct NoSession {
    test::MemoryFileSystem fs;
    ClearSession session{fs, kFreedesktopTrash, {}};
};

FakeRows FourRows() {
    return FakeRows({
        {.name = "a", .deletedText = "2020-01-01 00:00", .sizeText = "1 KB"},
        {.name = "b", .deletedText = "2030-01-01 00:00", .sizeText = "2 KB"},  // new
        {.name = "c", .deletedText = "2020-01-02 00:00", .sizeText = "4 KB"},
        {.name = "d", .deletedText = "2020-01-03 00:00", .sizeText = "8 KB"},
    });
}

TEST(CancelTest, AClearStopsBetweenItemsAndReportsOnlyWhatItRemoved) {
    struct Case {
        const char* name;
        std::optional<std::size_t> stopAfter;
        std::vector<int> removed;  // rows the action ran for
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {.name = "at the first item",
         .stopAfter = 0,
         .removed = {},
         .messages = {"删除文件或文件夹：0项", "释放空间：0KB",
                      "清除已取消，其余项目仍在回收站中"}},
        {.name = "in the middle",
         .stopAfter = 3,
         .removed = {0, 2},
         .messages = {"删除文件或文件夹：2项", "释放空间：5KB",
                      "清除已取消，其余项目仍在回收站中"}},
        {.name = "after the last: the run is whole",
         .stopAfter = std::nullopt,
         .removed = {0, 2, 3},
         .messages = {"删除文件或文件夹：3项", "释放空间：13KB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRows rows = FourRows();
        StopAfter progress(c.stopAfter);
        Messages messages;
        std::vector<int> removed;
        ClearOldItems(
            rows, kTenDays, kToday, kTexts,
            [&](Moment) {
                removed.push_back(rows.selected);
                return ActionResult::Removed;
            },
            NoSession().session, messages, progress);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(messages.shown, c.messages);
        // Each report comes before its item, counting what is finished.
        for (std::size_t i = 0; i < progress.reports.size(); ++i)
            EXPECT_EQ(progress.reports[i], std::make_pair(i, std::size_t{4}));
    }
}

TEST(ClearOldItemsTest, WhatWasNotRemovedFollowsTheTwoReportsInOneBox) {
    struct Case {
        const char* name;
        std::vector<ActionResult> results;  // for the old rows a, c, d
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {.name = "everything removed: the undated row is no old item",
         .results = {ActionResult::Removed, ActionResult::Removed, ActionResult::Removed},
         .messages = {"删除文件或文件夹：3项", "释放空间：13KB"}},
        {.name = "taken by another program: information",
         .results = {ActionResult::Removed, ActionResult::AlreadyGone, ActionResult::Removed},
         .messages = {"删除文件或文件夹：2项", "释放空间：9KB", "已被其他程序移出回收站：1项"}},
        {.name = "a failure: one warning holds every line",
         .results = {ActionResult::NotRemoved, ActionResult::AlreadyGone, ActionResult::Removed},
         .messages = {"删除文件或文件夹：1项", "释放空间：8KB",
                      "warning: 已被其他程序移出回收站：1项\n未能删除文件或文件夹：1项"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRows rows({
            {.name = "a", .deletedText = "2020-01-01 00:00", .sizeText = "1 KB"},
            {.name = "b", .deletedText = "2030-01-01 00:00", .sizeText = "2 KB"},
            {.name = "c", .deletedText = "2020-01-02 00:00", .sizeText = "4 KB"},
            {.name = "undated", .deletedText = "", .sizeText = "16 KB"},
            {.name = "d", .deletedText = "2020-01-03 00:00", .sizeText = "8 KB"},
        });
        Unwatched unwatched;
        Messages messages;
        std::size_t acted = 0;
        ClearOldItems(
            rows, kTenDays, kToday, kTexts, [&](Moment) { return c.results.at(acted++); },
            NoSession().session, messages, unwatched);
        EXPECT_EQ(messages.shown, c.messages);
    }
    // An old row whose size cannot be read is left, and said so among the failures.
    FakeRows rows({
        {.name = "a", .deletedText = "2020-01-01 00:00", .sizeText = "1 KB"},
        {.name = "c", .deletedText = "2020-01-02 00:00", .sizeText = "four"},
        {.name = "d", .deletedText = "2020-01-03 00:00", .sizeText = "8 KB"},
    });
    Unwatched unwatched;
    Messages messages;
    ClearOldItems(
        rows, kTenDays, kToday, kTexts, [&](Moment) { return ActionResult::Removed; },
        NoSession().session, messages, unwatched);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"删除文件或文件夹：2项", "释放空间：9KB",
                                                        "warning: 跳过无法识别的项目：1项"}));
}

// A trash whose claim folder is not the program's own is not cleared, and the warning names
// that folder.
TEST(ClearOldItemsTest, NamesAClaimFolderThatIsNotTheProgramsOwn) {
    const std::string trash = "/home/u/.local/share/Trash";
    test::MemoryFileSystem fs;
    fs.AddFile(trash + "/files/a", "a");
    fs.AddFile(trash + "/info/a.trashinfo",
               "[Trash Info]\nPath=/home/u/a\nDeletionDate=2020-01-01T00:00:00\n");
    fs.AddFile(trash + "/.varnelo-expunged", "a file of the user's");
    ClearSession session(fs, kFreedesktopTrash, {{trash, fs.Lstat(trash)->id}});
    const KillTarget target{.storePath = trash + "/files/a",
                            .listed = StampOf(*fs.Lstat(trash + "/files/a")),
                            .listedDeletedAt = local_days{year{2020} / 1 / 1}};
    FakeRows rows({{.name = "a", .deletedText = "2020-01-01 00:00", .sizeText = "1 KB"}});
    Unwatched unwatched;
    Messages messages;
    ClearOldItems(
        rows, kTenDays, kToday, kTexts,
        [&](Moment cutoff) {
            return session.Kill(target, cutoff) == KillResult::Removed ? ActionResult::Removed
                                                                       : ActionResult::NotRemoved;
        },
        session, messages, unwatched);
    EXPECT_EQ(messages.shown,
              (std::vector<std::string>{"删除文件或文件夹：0项", "释放空间：0KB",
                                        "warning: 未能删除文件或文件夹：1项\n"
                                        "不是本程序自己的文件夹，所在的回收站未清除：" +
                                            trash + "/.varnelo-expunged"}));
    EXPECT_EQ(fs.Content(trash + "/files/a"), "a");
}

TEST(CancelTest, AStoppedCountOrAnalysisGivesNothing) {
    for (const std::size_t stopAfter : {0, 2, 3}) {
        SCOPED_TRACE(stopAfter);
        FakeRows rows = FourRows();
        StopAfter counting(stopAfter);
        EXPECT_FALSE(CountTotals(rows, ",", counting).has_value());
        StopAfter analysing(stopAfter);
        EXPECT_FALSE(AnalyseOldItems(rows, kTenDays, kToday, kTexts, analysing).has_value());
    }
    FakeRows rows = FourRows();
    Unwatched unwatched;
    EXPECT_EQ(CountTotals(rows, ",", unwatched)->countText, "4个");
    EXPECT_EQ(AnalyseOldItems(rows, kTenDays, kToday, kTexts, unwatched)->selectedSizeKb, 13);
}

}  // namespace
}  // namespace varnelo
