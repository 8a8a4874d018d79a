#include "core/report_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/old_items_scan.h"

namespace varnelo {
namespace {

struct AnalyseCase {
    const char* name;
    bool byDate;
    const char* cutoffText;
    ScanResult result;
    const char* separator;
    const char* text;
};

TEST(AnalyseReportTextTest, BuildsBothLinesForEitherMode) {
    const AnalyseCase cases[] = {
        {.name = "by date",
         .byDate = true,
         .cutoffText = "2026/1/9",
         .result = {.matchCount = 3, .matchSizeKb = 1234567},
         .separator = ",",
         .text = "回收站中有 2026/1/9 前删除文件或文件夹：3项\r合计占用空间：1,234,567KB"},
        {.name = "by days keeps the typed text",
         .byDate = false,
         .cutoffText = "  30",
         .result = {.matchCount = 12, .matchSizeKb = 999},
         .separator = ",",
         .text = "回收站中有   30 天前删除文件或文件夹：12项\r合计占用空间：999KB"},
        {.name = "nothing old",
         .byDate = false,
         .cutoffText = "60",
         .result = {},
         .separator = ",",
         .text = "回收站中有 60 天前删除文件或文件夹：0项\r合计占用空间：0KB"},
        {.name = "old items of no size",
         .byDate = true,
         .cutoffText = "2026/1/9",
         .result = {.matchCount = 2, .matchSizeKb = 0},
         .separator = ",",
         .text = "回收站中有 2026/1/9 前删除文件或文件夹：2项\r合计占用空间：0KB"},
        {.name = "count is never grouped, size uses the locale",
         .byDate = false,
         .cutoffText = "10",
         .result = {.matchCount = 12345, .matchSizeKb = 1000},
         .separator = "\u00a0",
         .text = "回收站中有 10 天前删除文件或文件夹：12345项\r合计占用空间：1\u00a0000KB"},
        {.name = "rows it could not read, of any date, get a third line",
         .byDate = false,
         .cutoffText = "60",
         .result = {.matchCount = 1, .matchSizeKb = 4, .undatedCount = 2, .unsizedCount = 1},
         .separator = ",",
         .text =
             "回收站中有 60 天前删除文件或文件夹：1项\r合计占用空间：4KB\r跳过无法识别的项目：3项"},
    };
    for (const AnalyseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnalyseReportText(c.byDate, c.cutoffText, c.result, c.separator), c.text);
    }
}

struct ClearCase {
    const char* name;
    ScanResult result;
    std::vector<std::string> notes{};
    std::vector<std::string> failures{};
    std::string leftText{};  // the box after the two reports
};

TEST(ClearReportTest, TellsWhatWasLeftAfterTheTwoReportsAndWarnsOnlyOfFailures) {
    const ClearCase cases[] = {
        {.name = "nothing left", .result = {.matchCount = 3, .matchSizeKb = 10}},
        {.name = "undated rows are no old items: the analysis names them, a clear does not",
         .result = {.matchCount = 3, .matchSizeKb = 10, .undatedCount = 4}},
        {.name = "an old item not removed",
         .result = {.matchCount = 3, .matchSizeKb = 10, .notRemovedCount = 2},
         .failures = {"未能删除文件或文件夹：2项"},
         .leftText = "未能删除文件或文件夹：2项"},
        {.name = "an old item whose size cannot be read is left",
         .result = {.matchCount = 3, .matchSizeKb = 10, .undatedCount = 4, .unsizedCount = 1},
         .failures = {"跳过无法识别的项目：1项"},
         .leftText = "跳过无法识别的项目：1项"},
        {.name = "taken by another program: no failure",
         .result = {.matchCount = 1, .matchSizeKb = 1, .goneCount = 2},
         .notes = {"已被其他程序移出回收站：2项"},
         .leftText = "已被其他程序移出回收站：2项"},
        {.name = "everything at once, notes first",
         .result = {.matchCount = 2,
                    .matchSizeKb = 3,
                    .goneCount = 1,
                    .notRemovedCount = 4,
                    .unsizedCount = 5,
                    .cancelled = true},
         .notes = {"清除已取消，其余项目仍在回收站中", "已被其他程序移出回收站：1项"},
         .failures = {"未能删除文件或文件夹：4项", "跳过无法识别的项目：5项"},
         .leftText = "清除已取消，其余项目仍在回收站中\n已被其他程序移出回收站：1项\n"
                     "未能删除文件或文件夹：4项\n跳过无法识别的项目：5项"},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ClearReport report = BuildClearReport(c.result);
        EXPECT_EQ(report.reports.size(), 2u);
        EXPECT_EQ(report.notes, c.notes);
        EXPECT_EQ(report.failures, c.failures);
        EXPECT_EQ(LeftInTrashText(report), c.leftText);
    }
}

TEST(ClearReportTest, TheTwoReportsGiveWhatWasRemovedInPlainDigits) {
    const std::pair<ScanResult, std::vector<std::string>> cases[] = {
        {{}, {"删除文件或文件夹：0项", "释放空间：0KB"}},
        {{.matchCount = 1234, .matchSizeKb = 1234567},
         {"删除文件或文件夹：1234项", "释放空间：1234567KB"}},
        {{.matchCount = 2, .matchSizeKb = 4000000000LL},
         {"删除文件或文件夹：2项", "释放空间：4000000000KB"}},
    };
    for (const auto& [result, reports] : cases)
        EXPECT_EQ(BuildClearReport(result).reports, reports);
    // A command prints every line, in the boxes' order.
    EXPECT_EQ(ClearReportMessages(
                  {.matchCount = 1, .matchSizeKb = 2, .notRemovedCount = 3, .cancelled = true}),
              (std::vector<std::string>{"删除文件或文件夹：1项", "释放空间：2KB",
                                        "清除已取消，其余项目仍在回收站中",
                                        "未能删除文件或文件夹：3项"}));
}

}  // namespace
}  // namespace varnelo
