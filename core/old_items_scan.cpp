#include "core/old_items_scan.h"

#include "core/errors.h"
#include "core/integer_text.h"
#include "core/progress.h"
#include "core/saturating.h"
#include "core/size_text.h"
#include "core/trash_rows.h"

namespace varnelo {

Moment CalcCutoff(const CutoffControls& controls, Day today) {
    if (controls.byDate) {
        if (std::chrono::floor<std::chrono::days>(controls.pickerValue) > today)
            throw HandlerError("截止日期不能晚于今天：'" + controls.pickerText + "'");
        return controls.pickerValue;
    }
    const std::int32_t n = StrToInt(controls.daysText);
    if (n < 0) throw HandlerError("天数不能为负数：'" + controls.daysText + "'");
    // In 64-bit seconds even -INT32_MIN days fit.
    return std::chrono::time_point_cast<std::chrono::seconds>(today) -
           std::chrono::seconds{std::int64_t{n} * 86400};
}

ScanResult ScanOldItems(TrashRows& rows, Moment cutoff, const DateTextFormat& format,
                        const MatchAction& action, Progress& progress) {
    ScanResult r;
    const int n = rows.ItemCount();
    for (int i = 0; i < n; ++i) {
        if (!progress.Continue(static_cast<std::size_t>(i), static_cast<std::size_t>(n))) {
            r.cancelled = true;
            break;
        }
        const std::optional<Moment> deleted = ParseDateText(rows.ItemDeletedText(i), format);
        if (!deleted) {
            ++r.undatedCount;
            continue;
        }
        if (*deleted >= cutoff) continue;

        rows.SelectRow(i);
        std::int64_t sizeKb = 0;
        try {
            sizeKb = ParseSizeText(rows.ItemSizeText(i));
        } catch (const ConversionError&) {
            ++r.unsizedCount;
            continue;
        }
        switch (action ? action() : ActionResult::Removed) {
            case ActionResult::Removed:
                ++r.matchCount;
                r.matchSizeKb = SaturatingAdd(r.matchSizeKb, sizeKb);
                break;
            case ActionResult::AlreadyGone:
                ++r.goneCount;
                break;
            case ActionResult::NotRemoved:
                ++r.notRemovedCount;
                break;
        }
    }
    return r;
}

}  // namespace varnelo
