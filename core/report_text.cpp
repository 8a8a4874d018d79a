#include "core/report_text.h"

#include "core/old_items_scan.h"
#include "core/size_text.h"
#include "core/visible_text.h"

namespace varnelo {

std::string AnalyseReportText(bool byDate, std::string_view cutoffText, const ScanResult& r,
                              std::string_view thousandsSeparator) {
    std::string text = "回收站中有 ";
    text += cutoffText;
    text += byDate ? " 前删除文件或文件夹：" : " 天前删除文件或文件夹：";
    text += std::to_string(r.matchCount) + "项";
    text += "\r合计占用空间：" + KilobyteDisplay(r.matchSizeKb, thousandsSeparator);
    if (const int skipped = r.undatedCount + r.unsizedCount; skipped > 0)
        text += "\r跳过无法识别的项目：" + std::to_string(skipped) + "项";
    return text;
}

ClearReport BuildClearReport(const ScanResult& r) {
    ClearReport report;
    report.reports = {
        "删除文件或文件夹：" + std::to_string(r.matchCount) + "项",
        "释放空间：" + std::to_string(r.matchSizeKb) + "KB",
    };
    if (r.cancelled) report.notes.push_back("清除已取消，其余项目仍在回收站中");
    if (r.goneCount > 0)
        report.notes.push_back("已被其他程序移出回收站：" + std::to_string(r.goneCount) + "项");
    if (r.notRemovedCount > 0)
        report.failures.push_back("未能删除文件或文件夹：" + std::to_string(r.notRemovedCount) +
                                  "项");
    if (r.unsizedCount > 0)
        report.failures.push_back("跳过无法识别的项目：" + std::to_string(r.unsizedCount) + "项");
    return report;
}

std::string ForeignClaimFolderText(std::string_view path) {
    return "不是本程序自己的文件夹，所在的回收站未清除：" + VisibleText(path);
}

std::string LeftInTrashText(const ClearReport& report) {
    std::string text;
    for (const auto* lines : {&report.notes, &report.failures}) {
        for (const std::string& line : *lines) {
            if (!text.empty()) text += '\n';
            text += line;
        }
    }
    return text;
}

std::vector<std::string> ClearReportMessages(const ScanResult& r) {
    const ClearReport report = BuildClearReport(r);
    std::vector<std::string> lines = report.reports;
    lines.insert(lines.end(), report.notes.begin(), report.notes.end());
    lines.insert(lines.end(), report.failures.begin(), report.failures.end());
    return lines;
}

}  // namespace varnelo
