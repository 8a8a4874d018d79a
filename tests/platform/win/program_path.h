#pragma once

#include <string>

#include "tests/platform/win/beside_tests.h"

namespace varnelo::test {

// The program's full path. VARNELO_PROGRAM_FROM_TESTS, set by each test target that starts
// the program, gives it relative to the test executable.
inline std::wstring ProgramPath() { return PathBesideTests(VARNELO_PROGRAM_FROM_TESTS); }

}  // namespace varnelo::test
