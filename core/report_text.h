#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnelo {

struct ScanResult;

// The analysis dialog's text. cutoffText is the cutoff date's text when byDate, else the
// days box's text exactly as typed. Lines are separated by a lone "\r". It names every row
// the walk could not read, of any date: this is where the user decides.
std::string AnalyseReportText(bool byDate, std::string_view cutoffText, const ScanResult& r,
                              std::string_view thousandsSeparator);

// What a clear tells the user when it ends: the two reports, a box each; then, in one box
// after them, what the clear did not remove, a line each.
struct ClearReport {
    std::vector<std::string> reports;  // the count removed, the space freed
    // Not removed by this clear, and no failure: a cancel, items another program took.
    std::vector<std::string> notes;
    // Old items left in the trash that the clear was to remove. The box warns when there
    // is any.
    std::vector<std::string> failures;
};

// Rows without a readable date are no old items: the clear leaves them, and says nothing of
// them; the analysis names them. An old row whose size cannot be read is one the clear left.
ClearReport BuildClearReport(const ScanResult& r);

// A trash left as it was because the folder a clear keeps its items in while it removes them
// was found not to be the program's own; path is that folder.
std::string ForeignClaimFolderText(std::string_view path);

// The box after the two reports: notes first, then failures; empty when there is none.
std::string LeftInTrashText(const ClearReport& report);

// Every line of BuildClearReport, in the order the boxes show them: a command's report.
std::vector<std::string> ClearReportMessages(const ScanResult& r);

}  // namespace varnelo
