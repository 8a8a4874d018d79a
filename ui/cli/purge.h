#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/moment.h"
#include "core/old_items_scan.h"

namespace varnelo {

// The exit statuses of varnelo-purge.
inline constexpr int kPurgeDone = 0;
inline constexpr int kPurgeNotAllRemoved = 1;  // some old item could not be removed
inline constexpr int kPurgeUsage = 2;          // nothing was read

// A command line that cannot be run; what() is the message for standard error.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct PurgeRequest {
    enum class Action { Clear, DryRun, Help, Version };
    Action action = Action::Clear;
    // What the window's cutoff controls would hold for the same cutoff.
    CutoffControls controls;
    Moment cutoff{};
};

// Throws UsageError for no cutoff or two, a day count that is no whole number or is
// negative, a date that is no YYYY-MM-DD or lies after today, or an unknown option.
// --help and --version end the reading where they stand.
PurgeRequest ParsePurgeArguments(const std::vector<std::string>& args, Day today);

// Reads every trash the window reads, then removes the items deleted before the cutoff,
// or with DryRun lists them, and prints the window's report lines. Gives the exit status.
int RunPurge(const PurgeRequest& request, std::ostream& out);

// The whole command, from its arguments to its exit status.
int PurgeMain(int argc, char** argv);

}  // namespace varnelo
