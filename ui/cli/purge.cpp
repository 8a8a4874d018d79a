#include "ui/cli/purge.h"

#include <cstdio>
#include <map>
#include <ostream>

#include "core/clear_session.h"
#include "core/errors.h"
#include "core/file_system.h"
#include "core/report_text.h"
#include "core/saturating.h"
#include "core/size_text.h"
#include "ui/cli/purge_system.h"

namespace varnelo {

namespace {

constexpr const char* kUsage =
    "用法：varnelo-purge [--days N | --before YYYY-MM-DD] [--max-size 大小] "
    "[--min-free 大小|N%] [--dry-run]";

// The help, around the sentence that says which trash is read.
constexpr const char* kHelpStart =
    "永久删除回收站中按规则选出的项目：在截止日期之前删除的，或为使回收站不超过上限、\n"
    "磁盘留出可用空间而需删除的最早删除的项目。其余项目留在回收站中。\n"
    "读取的回收站与 Varnelo 窗口相同（";
constexpr const char* kHelpEnd =
    "）。\n"
    "\n"
    "  --days N             截止到 N 天前那一天的零点（0：今天零点）\n"
    "  --before YYYY-MM-DD  截止到该日期的零点\n"
    "  --max-size 大小      每个回收站目录最多占用该大小，超出时先删除最早删除的项目\n"
    "  --min-free 大小|N%   卷上可用空间少于该值（或卷的 N%）时，先删除最早删除的项目，\n"
    "                       直到可用空间达到该值\n"
    "  --dry-run            只列出将被删除的项目（删除日期、大小、原位置、选中它的规则）及合计，\n"
    "                       不删除\n"
    "  --help               显示本帮助\n"
    "  --version            显示版本\n"
    "\n"
    "至少给出一条规则；给出多条时，任一规则选中的项目都会删除。大小写作 500M、10G、1.5T\n"
    "（1K = 1024 字节，可加 B 或 iB）。大小规则从不删除没有删除日期的项目和 24 小时内删除的项目。\n"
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

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The window's days box reads signs, blanks and "$10" too; a command line takes a day count
// written in decimal digits and nothing else.
void CheckDayCount(const std::string& text) {
    if (text.starts_with('-') && AllDigits(text.substr(1)))
        throw UsageError("天数不能为负数：'" + text + "'");
    if (!AllDigits(text)) throw UsageError("天数不是整数：'" + text + "'");
}

// A path on one line, whatever bytes it holds: control bytes escaped, and the backslash that
// escapes them where it is no path separator.
std::string OneLine(const std::string& path, char separator) {
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || (c == '\\' && separator != '\\')) {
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

// The name a rule goes by in the lines: "30 天前删除", "回收站上限 10G", "可用空间下限 10%".
std::string RuleText(const PurgeRequest& request, PurgeRule rule) {
    switch (rule) {
        case PurgeRule::Age:
            return request.age->byDate ? request.age->pickerText + " 前删除"
                                       : request.age->daysText + " 天前删除";
        case PurgeRule::MaxSize:
            return "回收站上限 " + request.maxSizeText;
        case PurgeRule::MinFree:
            return "可用空间下限 " + request.minFreeText;
    }
    return {};
}

// What one rule took (and, clearing, removed).
struct RuleTally {
    int count = 0;
    std::int64_t sizeKb = 0;
};

// The lines after a run: the window's own where the age rule is the only one; else, clearing,
// the window's clear report, and then what each rule given took, in the order of the
// options' meaning (age, size limit, free space), and for a dry run the totals.
std::vector<std::string> ReportLines(const PurgeRequest& request, bool dryRun,
                                     const ScanResult& total,
                                     const std::map<PurgeRule, RuleTally>& byRule,
                                     const LocaleTexts& texts) {
    if (!request.rules.maxTrashBytes && !request.rules.minFree) {
        const std::string_view cutoffText =
            request.age->byDate ? request.age->pickerText : request.age->daysText;
        return dryRun ? SplitLines(AnalyseReportText(request.age->byDate, cutoffText, total,
                                                     texts.thousandsSeparator))
                      : ClearReportMessages(total);
    }
    std::vector<std::string> lines;
    if (!dryRun) lines = ClearReportMessages(total);
    std::vector<PurgeRule> rulesGiven;
    if (request.age) rulesGiven.push_back(PurgeRule::Age);
    if (request.rules.maxTrashBytes) rulesGiven.push_back(PurgeRule::MaxSize);
    if (request.rules.minFree) rulesGiven.push_back(PurgeRule::MinFree);
    for (const PurgeRule rule : rulesGiven) {
        const auto found = byRule.find(rule);
        const RuleTally tally = found == byRule.end() ? RuleTally{} : found->second;
        lines.push_back(RuleText(request, rule) + "：" + std::to_string(tally.count) + "项，" +
                        (dryRun ? KilobyteDisplay(tally.sizeKb, texts.thousandsSeparator)
                                : std::to_string(tally.sizeKb) + "KB"));
    }
    if (dryRun) {
        lines.push_back("合计：" + std::to_string(total.matchCount) + "项，" +
                        KilobyteDisplay(total.matchSizeKb, texts.thousandsSeparator));
        if (total.undatedCount > 0)
            lines.push_back("跳过无法识别的项目：" + std::to_string(total.undatedCount) + "项");
    }
    return lines;
}

}  // namespace

PurgeRequest ParsePurgeArguments(const std::vector<std::string>& args, Moment now) {
    PurgeRequest request;
    request.now = now;
    std::map<std::string, std::string> values;  // by option
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> value;
        if (const std::size_t equals = option.find('=');
            option.starts_with("--") && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        }
        if (option == "--days" || option == "--before" || option == "--max-size" ||
            option == "--min-free") {
            if (!value) {
                // The next option is no value: "--days --dry-run" misses the day count.
                if (i + 1 == args.size() || args[i + 1].starts_with("--"))
                    throw UsageError(option + " 后缺少取值");
                value = args[++i];
            }
            if (!values.emplace(option, *value).second) throw UsageError(option + " 只能给出一次");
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
    const auto given = [&](const char* option) -> const std::string* {
        const auto it = values.find(option);
        return it == values.end() ? nullptr : &it->second;
    };
    const std::string* days = given("--days");
    const std::string* before = given("--before");
    if (days && before) throw UsageError("--days 与 --before 只能选用其一");
    if (values.empty())
        throw UsageError("请至少给出一条规则：--days、--before、--max-size 或 --min-free");

    if (before) {
        const std::optional<Day> date = ParseIsoDate(*before);
        if (!date) throw UsageError("不是有效的日期（应为 YYYY-MM-DD）：'" + *before + "'");
        request.age = {.byDate = true, .pickerValue = Moment{*date}, .pickerText = *before};
    } else if (days) {
        CheckDayCount(*days);
        request.age = {.byDate = false, .daysText = *days};
    }
    if (request.age) {
        try {
            request.rules.cutoff =
                CalcCutoff(*request.age, std::chrono::floor<std::chrono::days>(now));
        } catch (const ConversionError&) {
            throw UsageError("天数太大：'" + *days + "'");
        } catch (const HandlerError& e) {
            throw UsageError(e.what());
        }
    }
    if (const std::string* size = given("--max-size")) {
        request.rules.maxTrashBytes = ParseByteSize(*size);
        if (!request.rules.maxTrashBytes)
            throw UsageError("不是有效的大小（如 500M、10G、1.5T）：'" + *size + "'");
        request.maxSizeText = *size;
    }
    if (const std::string* target = given("--min-free")) {
        request.rules.minFree = ParseFreeSpaceTarget(*target);
        if (!request.rules.minFree)
            throw UsageError("不是有效的大小或百分比（如 10G、10%）：'" + *target + "'");
        request.minFreeText = *target;
    }
    return request;
}

int RunPurge(const PurgeRequest& request, PurgeSystem& system, std::ostream& out,
             std::ostream& err) {
    const bool dryRun = request.action == PurgeRequest::Action::DryRun;
    const LocaleTexts texts = system.Texts();
    const TrashContents contents = system.ReadTrash();
    const PurgeSelection selection =
        SelectForPurge(contents, request.rules, request.now, system.Space());
    for (const std::size_t dir : selection.unmeasuredTrashDirs)
        err << "varnelo-purge: 无法读取可用空间，--min-free 不适用于 "
            << OneLine(contents.trashDirs[dir].path, system.Separator()) << '\n';

    ScanResult total;
    total.undatedCount = selection.undatedCount;
    std::map<PurgeRule, RuleTally> byRule;
    {
        std::optional<ClearSession> session;
        if (!dryRun) session.emplace(system.Files(), system.Layout(), contents.trashDirs);
        for (const PurgePick& pick : selection.picks) {
            const TrashItem& item = contents.items[pick.item];
            const auto sizeKb = static_cast<std::int64_t>(KilobytesRoundedUp(item.sizeBytes));
            KillResult result = KillResult::Removed;
            if (dryRun) {
                out << FormatDateText(*item.deletedAt, texts.deletedFormat) << '\t'
                    << SizeTextFromBytes(item.sizeBytes) << '\t'
                    << OneLine(item.originalPath.empty() ? item.storePath : item.originalPath,
                               system.Separator())
                    << '\t' << RuleText(request, pick.rule) << '\n';
            } else {
                // The session removes an item only while its record gives the listed date,
                // before the cutoff; a size rule took it by that date alone.
                const Moment cutoff = pick.rule == PurgeRule::Age
                                          ? *request.rules.cutoff
                                          : *item.deletedAt + std::chrono::seconds{1};
                result = session->Kill(TargetOf(item), cutoff);
            }
            switch (result) {
                case KillResult::Removed:
                    ++total.matchCount;
                    total.matchSizeKb = SaturatingAdd(total.matchSizeKb, sizeKb);
                    ++byRule[pick.rule].count;
                    byRule[pick.rule].sizeKb = SaturatingAdd(byRule[pick.rule].sizeKb, sizeKb);
                    break;
                case KillResult::AlreadyGone:
                    ++total.goneCount;
                    break;
                case KillResult::NotRemoved:
                    ++total.notRemovedCount;
                    break;
            }
        }
        if (session)
            for (const std::string& folder : session->ForeignClaimFolders())
                err << "varnelo-purge: " << ForeignClaimFolderText(folder) << '\n';
    }  // the session ends, and the folder-size caches are rewritten, before the report
    if (!dryRun && (total.matchCount > 0 || total.goneCount > 0)) system.Cleared();

    for (const std::string& line : ReportLines(request, dryRun, total, byRule, texts))
        out << line << '\n';
    out.flush();
    return total.notRemovedCount > 0 ? kPurgeNotAllRemoved : kPurgeDone;
}

int PurgeMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    PurgeRequest request;
    try {
        request = ParsePurgeArguments(args, LocalNow());
    } catch (const UsageError& e) {
        err << "varnelo-purge: " << e.what() << '\n' << kUsage << '\n';
        err.flush();
        return kPurgeUsage;
    }
    switch (request.action) {
        case PurgeRequest::Action::Help:
            out << kUsage << '\n' << kHelpStart << kTrashesReadText << kHelpEnd;
            out.flush();
            return kPurgeDone;
        case PurgeRequest::Action::Version:
            out << "varnelo-purge " VARNELO_VERSION "\n";
            out.flush();
            return kPurgeDone;
        case PurgeRequest::Action::Clear:
        case PurgeRequest::Action::DryRun:
            break;
    }
    try {
        const std::unique_ptr<PurgeSystem> system = MakePurgeSystem();
        return RunPurge(request, *system, out, err);
    } catch (const std::exception& e) {
        err << "varnelo-purge: " << e.what() << '\n';
        err.flush();
        return kPurgeNotAllRemoved;
    }
}

}  // namespace varnelo
