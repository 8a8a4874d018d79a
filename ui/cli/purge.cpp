#include "ui/cli/purge.h"

#include <cstdio>
#include <iostream>
#include <optional>

#include "core/clear_session.h"
#include "core/errors.h"
#include "core/handlers.h"
#include "core/plain_rows.h"
#include "core/progress.h"
#include "core/report_text.h"
#include "core/size_text.h"
#include "platform/posix/locale_text.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/trash_reader.h"

namespace varnelo {

namespace {

constexpr const char* kUsage = "用法：varnelo-purge (--days N | --before YYYY-MM-DD) [--dry-run]";

constexpr const char* kHelp =
    "永久删除回收站中在截止日期之前删除的文件和文件夹，较新的项目留在回收站中。\n"
    "读取的回收站与 Varnelo 窗口相同（主目录的回收站和各卷上的回收站）。\n"
    "\n"
    "  --days N             截止到 N 天前那一天的零点（0：今天零点）\n"
    "  --before YYYY-MM-DD  截止到该日期的零点\n"
    "  --dry-run            只列出将被删除的项目（删除日期、大小、原位置）及合计，不删除\n"
    "  --help               显示本帮助\n"
    "  --version            显示版本\n"
    "\n"
    "退出状态：0 完成；1 有项目未能删除；2 命令行有误（未读取回收站）。\n";

// YYYY-MM-DD, a day that exists.
std::optional<Day> ParseIsoDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int fields[3] = {};
    const std::size_t starts[3] = {0, 5, 8};
    const std::size_t lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f) {
        for (std::size_t i = starts[f]; i < starts[f] + lengths[f]; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            fields[f] = fields[f] * 10 + (text[i] - '0');
        }
    }
    const std::chrono::year_month_day date{std::chrono::year{fields[0]},
                                           std::chrono::month(unsigned(fields[1])),
                                           std::chrono::day(unsigned(fields[2]))};
    if (!date.ok() || fields[0] == 0) return std::nullopt;
    return Day{date};
}

// A path on one line, whatever bytes it holds: control bytes and the backslash escaped.
std::string OneLine(const std::string& path) {
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// The analysis dialog's lines, one per line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\r', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

PurgeRequest ParsePurgeArguments(const std::vector<std::string>& args, Day today) {
    PurgeRequest request;
    std::optional<std::string> days;
    std::optional<std::string> before;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> value;
        if (const std::size_t equals = option.find('=');
            option.starts_with("--") && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        }
        if (option == "--days" || option == "--before") {
            if (!value) {
                if (i + 1 == args.size()) throw UsageError(option + " 后缺少取值");
                value = args[++i];
            }
            std::optional<std::string>& slot = option == "--days" ? days : before;
            if (slot) throw UsageError(option + " 只能给出一次");
            slot = std::move(value);
            continue;
        }
        if (value || (option != "--dry-run" && option != "--help" && option != "--version"))
            throw UsageError("无法识别的参数：'" + args[i] + "'");
        if (option == "--help" || option == "--version") {
            request.action =
                option == "--help" ? PurgeRequest::Action::Help : PurgeRequest::Action::Version;
            return request;
        }
        request.action = PurgeRequest::Action::DryRun;
    }
    if (days && before) throw UsageError("--days 与 --before 只能选用其一");
    if (!days && !before) throw UsageError("请用 --days 或 --before 给出截止日期");

    if (before) {
        const std::optional<Day> date = ParseIsoDate(*before);
        if (!date) throw UsageError("不是有效的日期（应为 YYYY-MM-DD）：'" + *before + "'");
        request.controls = {.byDate = true, .pickerValue = Moment{*date}, .pickerText = *before};
    } else {
        request.controls = {.byDate = false, .daysText = *days};
    }
    try {
        request.cutoff = CalcCutoff(request.controls, today);
    } catch (const ConversionError&) {
        throw UsageError("天数不是整数：'" + *days + "'");
    } catch (const HandlerError& e) {
        throw UsageError(e.what());
    }
    return request;
}

int RunPurge(const PurgeRequest& request, std::ostream& out) {
    const bool dryRun = request.action == PurgeRequest::Action::DryRun;
    const DateTextFormat format = DeletedTextFormat();
    // Nobody watches a command's walks, and nobody stops them but by a signal.
    Unwatched unwatched;
    PlainRows rows(*ReadTrash(DefaultTrashRoots(), unwatched), format, kPathSeparator);
    PosixFileSystem fileSystem;
    std::optional<ClearSession> session;
    MatchAction action;
    if (dryRun) {
        action = [&] {
            const TrashItem& item = rows.SelectedItem();
            out << FormatDateText(*item.deletedAt, format) << '\t'
                << SizeTextFromBytes(item.sizeBytes) << '\t'
                << OneLine(item.originalPath.empty() ? item.storePath : item.originalPath) << '\n';
            return ActionResult::Removed;
        };
    } else {
        session.emplace(fileSystem, kFreedesktopTrash, rows.Contents().trashDirs);
        action = [&] { return KillSelected(rows, *session, request.cutoff); };
    }
    const ScanResult result = ScanOldItems(rows, request.cutoff, format, action, unwatched);
    session.reset();  // the folder-size cache is rewritten before the report

    const std::string_view cutoffText =
        request.controls.byDate ? request.controls.pickerText : request.controls.daysText;
    const std::vector<std::string> lines =
        dryRun ? SplitLines(AnalyseReportText(request.controls.byDate, cutoffText, result,
                                              GroupSeparator()))
               : ClearReportMessages(result);
    for (const std::string& line : lines) out << line << '\n';
    out.flush();
    return result.notRemovedCount > 0 ? kPurgeNotAllRemoved : kPurgeDone;
}

int PurgeMain(int argc, char** argv) {
    PurgeRequest request;
    try {
        request = ParsePurgeArguments(std::vector<std::string>(argv + 1, argv + argc), Today());
    } catch (const UsageError& e) {
        std::cerr << "varnelo-purge: " << e.what() << '\n' << kUsage << '\n';
        return kPurgeUsage;
    }
    switch (request.action) {
        case PurgeRequest::Action::Help:
            std::cout << kUsage << '\n' << kHelp;
            return kPurgeDone;
        case PurgeRequest::Action::Version:
            std::cout << "varnelo-purge " VARNELO_VERSION "\n";
            return kPurgeDone;
        case PurgeRequest::Action::Clear:
        case PurgeRequest::Action::DryRun:
            break;
    }
    try {
        return RunPurge(request, std::cout);
    } catch (const std::exception& e) {
        std::cerr << "varnelo-purge: " << e.what() << '\n';
        return kPurgeNotAllRemoved;
    }
}

}  // namespace varnelo
