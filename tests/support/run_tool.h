#pragma once

#include <set>
#include <string>
#include <vector>

namespace varnelo::test {

struct ToolRun {
    int status = -1;  // exit status; -1 when it could not run or was killed
    std::string out;
    std::string err;
};

// Runs a program with the test's environment, capturing its standard output and error;
// quiet sends its standard error to /dev/null instead.
ToolRun RunTool(const std::vector<std::string>& args, bool quiet = false);

// The original paths trash-list shows that lie inside root. trash-list reads the trash of
// every mounted volume besides the home one, and the machine's are none of a test's
// business. Empty, with a failure recorded, when trash-list does not run.
std::set<std::string> TrashListedInside(const std::string& root);

}  // namespace varnelo::test
