#pragma once

#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/moment.h"
#include "core/old_items_scan.h"
#include "core/purge_rules.h"

namespace varnelo {

class PurgeSystem;

// The exit statuses of varnelo-purge.
inline constexpr int kPurgeDone = 0;
inline constexpr int kPurgeNotAllRemoved = 1;  // some item a rule took could not be removed
inline constexpr int kPurgeUsage = 2;          // nothing was read

// A command line that cannot be run; what() is the message for standard error.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct PurgeRequest {
    enum class Action { Clear, DryRun, Help, Version };
    Action action = Action::Clear;
    // The age rule as the window's cutoff controls would hold it; none without --days or
    // --before.
    std::optional<CutoffControls> age{};
    PurgeRules rules{};
    // The size rules as written, for the lines that name them.
    std::string maxSizeText{};
    std::string minFreeText{};
    Moment now{};  // the local time the rules are taken at
};

// Throws UsageError for no rule, an option given twice or without its value, --days and
// --before together, a day count that is not decimal digits or is too large, a date that is
// no YYYY-MM-DD or lies after today, a size that is none, or an unknown option. --help and
// --version end the reading where they stand.
PurgeRequest ParsePurgeArguments(const std::vector<std::string>& args, Moment now);

// Reads every trash the window reads, then removes what the rules take, oldest first, or
// with DryRun lists it, and prints the lines: the window's own where the age rule is the only
// one, and what each rule took where there are size rules. Gives the exit status.
int RunPurge(const PurgeRequest& request, PurgeSystem& system, std::ostream& out,
             std::ostream& err);

// The whole command, from its arguments (UTF-8 on Windows, the bytes given on Linux) to its
// exit status. No trash is read before the command line is known to be right.
int PurgeMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace varnelo
