#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/date_text.h"
#include "core/moment.h"

namespace varnelo {

class Progress;
class TrashRows;

// What the main window's cutoff controls hold when a button is pressed.
struct CutoffControls {
    bool byDate = true;
    Moment pickerValue{};
    std::string pickerText{};  // the picker's date as it shows it
    std::string daysText{};
};

// By date: the picker's value. By days: 00:00 of the day N days before today (N may be 0).
// Throws ConversionError when the days text is not an integer, and HandlerError for a
// cutoff after today's midnight, which would make every item old, even the ones deleted
// a moment ago.
Moment CalcCutoff(const CutoffControls& controls, Day today);

enum class ActionResult {
    Removed,
    AlreadyGone,  // another program had taken it away
    NotRemoved,
};

// Runs with the matched row selected; empty when only counting.
using MatchAction = std::function<ActionResult()>;

struct ScanResult {
    int matchCount = 0;            // old items; with an action, those it removed
    std::int64_t matchSizeKb = 0;  // their sizes, the sum stopping at the largest value
    int goneCount = 0;             // old items another program had taken away
    int notRemovedCount = 0;
    // Rows left alone because they could not be read: without a readable date (never old),
    // and old ones whose size cannot be read (a report could not say what they freed).
    int undatedCount = 0;
    int unsizedCount = 0;
    bool cancelled = false;  // stopped by the user before the last row
};

// Walks the rows once, in order. A row deleted strictly before cutoff is selected, sized
// and handed to the action. Exceptions from the rows or the action end the walk; the
// progress may stop it before any row.
ScanResult ScanOldItems(TrashRows& rows, Moment cutoff, const DateTextFormat& format,
                        const MatchAction& action, Progress& progress);

}  // namespace varnelo
