#include "core/handlers.h"

#include "core/clear_session.h"
#include "core/progress.h"
#include "core/report_text.h"
#include "core/saturating.h"
#include "core/size_text.h"
#include "core/trash_rows.h"

namespace varnelo {

void HeldMessages::ShowThrough(MessageSink& sink) const {
    for (const Held& message : held_) {
        if (message.warning)
            sink.Warn(message.text);
        else
            sink.Inform(message.text);
    }
}

std::optional<Totals> CountTotals(TrashRows& rows, std::string_view thousandsSeparator,
                                  Progress& progress) {
    int count = 0;
    std::int64_t sizeKb = 0;
    const int n = rows.ItemCount();
    for (int i = 0; i < n; ++i) {
        if (!progress.Continue(static_cast<std::size_t>(i), static_cast<std::size_t>(n)))
            return std::nullopt;
        rows.SelectRow(i);
        sizeKb = SaturatingAdd(sizeKb, ParseSizeText(rows.ItemSizeText(i)));
        ++count;
    }
    return Totals{.sizeKb = sizeKb,
                  .countText = std::to_string(count) + "个",
                  .sizeText = KilobyteDisplay(sizeKb, thousandsSeparator)};
}

std::optional<Analysis> AnalyseOldItems(TrashRows& rows, const CutoffControls& controls, Day today,
                                        const LocaleTexts& texts, Progress& progress) {
    const Moment cutoff = CalcCutoff(controls, today);
    const ScanResult result = ScanOldItems(rows, cutoff, texts.deletedFormat, {}, progress);
    if (result.cancelled) return std::nullopt;
    const std::string_view cutoffText = controls.byDate ? controls.pickerText : controls.daysText;
    return Analysis{.infoText = AnalyseReportText(controls.byDate, cutoffText, result,
                                                  texts.thousandsSeparator),
                    .selectedSizeKb = result.matchSizeKb};
}

ActionResult KillSelected(const TrashRows& rows, ClearSession& session, Moment cutoff) {
    switch (session.Kill({.storePath = rows.SelectedStorePath(),
                          .listed = rows.SelectedStamp(),
                          .listedDeletedAt = rows.SelectedDeletedAt()},
                         cutoff)) {
        case KillResult::Removed:
            return ActionResult::Removed;
        case KillResult::AlreadyGone:
            return ActionResult::AlreadyGone;
        case KillResult::NotRemoved:
            break;
    }
    return ActionResult::NotRemoved;
}

void ClearOldItems(TrashRows& rows, const CutoffControls& controls, Day today,
                   const LocaleTexts& texts, const KillAction& killItem,
                   const ClearSession& session, MessageSink& messages, Progress& progress) {
    const Moment cutoff = CalcCutoff(controls, today);
    const ScanResult result = ScanOldItems(
        rows, cutoff, texts.deletedFormat, [&] { return killItem(cutoff); }, progress);
    ClearReport report = BuildClearReport(result);
    for (const std::string& folder : session.ForeignClaimFolders())
        report.failures.push_back(ForeignClaimFolderText(folder));
    for (const std::string& line : report.reports) messages.Inform(line);
    const std::string left = LeftInTrashText(report);
    if (!report.failures.empty())
        messages.Warn(left);
    else if (!left.empty())
        messages.Inform(left);
}

std::optional<int> FindNextRow(TrashRows& rows, int& searchPos, std::string_view text,
                               FindDirection direction, MessageSink& messages) {
    const FindResult found = FindNext(rows, searchPos, text, direction);
    if (found.outcome == FindOutcome::Hit) return found.row;
    if (found.outcome == FindOutcome::EndReached) messages.Inform("搜索结束！");
    return std::nullopt;
}

}  // namespace varnelo
