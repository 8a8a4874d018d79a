#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_text.h"
#include "core/find_walk.h"
#include "core/moment.h"
#include "core/old_items_scan.h"

namespace varnelo {

class ClearSession;
class Progress;
class TrashRows;

// The program's own message boxes, whichever toolkit draws them: owned by the main
// window, the title as caption, one OK button. Each returns when its box is closed; lines
// are separated by "\n".
class MessageSink {
  public:
    virtual ~MessageSink() = default;
    // The information icon.
    virtual void Inform(const std::string& text) = 0;
    // Something the user asked for was not done: the warning icon and the platform's error
    // sound.
    virtual void Warn(const std::string& text) = 0;
};

// Messages kept to be shown later: a clear's, until its progress dialog is gone.
class HeldMessages final : public MessageSink {
  public:
    void Inform(const std::string& text) override { held_.push_back({text, false}); }
    void Warn(const std::string& text) override { held_.push_back({text, true}); }
    // Shows them through sink, in the order they came, each as it came.
    void ShowThrough(MessageSink& sink) const;

  private:
    struct Held {
        std::string text;
        bool warning;
    };
    std::vector<Held> held_;
};

// The user's locale, as the handlers write and read texts in it.
struct LocaleTexts {
    DateTextFormat deletedFormat;  // the Date Deleted column's
    std::string thousandsSeparator;
};

// The sequences of the main window's handlers, written once for every front end. Each
// front end reads its controls, calls these and draws what comes back; failures are
// thrown for its one error display.

struct Totals {
    std::int64_t sizeKb = 0;  // stops at the largest value rather than wrap around
    std::string countText;    // "12个"
    std::string sizeText;     // "1,234KB"
};

// RefreshSum: every row selected in turn and its size added. Throws, leaving the labels
// to the caller as they were, when a size cannot be read; gives nothing, the labels again
// as they were, when the progress stops it.
std::optional<Totals> CountTotals(TrashRows& rows, std::string_view thousandsSeparator,
                                  Progress& progress);

struct Analysis {
    std::string infoText;  // the analysis dialog's InfoText
    std::int64_t selectedSizeKb = 0;
};

// BtnAnalyseClick up to the dialog: the cutoff, the walk without an action, the report.
// Nothing when the progress stops the walk: a part of the trash would be no analysis.
std::optional<Analysis> AnalyseOldItems(TrashRows& rows, const CutoffControls& controls, Day today,
                                        const LocaleTexts& texts, Progress& progress);

// The clearing's action for the selected row, given the cutoff.
using KillAction = std::function<ActionResult(Moment cutoff)>;

// KillItem: removes the selected row's item through the session, as the list showed it.
ActionResult KillSelected(const TrashRows& rows, ClearSession& session, Moment cutoff);

// BtnDeleteClick up to the list's refresh: the cutoff, the walk that removes each old
// item, the reports (BuildClearReport): the two informations, then one box of what was
// not removed, which warns when an old item was left. A walk the progress stops reports
// what it removed up to there and that the rest was left. The front end then fills the
// list again and recounts. session is the one killItem removes through: a trash it left
// because its claim folder was not the program's own is named among the failures.
void ClearOldItems(TrashRows& rows, const CutoffControls& controls, Day today,
                   const LocaleTexts& texts, const KillAction& killItem,
                   const ClearSession& session, MessageSink& messages, Progress& progress);

// FindDialog1Find: the next row whose name holds text. Gives the row found, which the
// front end brings into view; says "搜索结束！" when a walk ends without one.
std::optional<int> FindNextRow(TrashRows& rows, int& searchPos, std::string_view text,
                               FindDirection direction, MessageSink& messages);

}  // namespace varnelo
