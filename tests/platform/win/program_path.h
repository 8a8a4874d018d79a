#pragma once

#include <windows.h>

#include <string>

namespace varnelo::test {

// The program's full path. VARNELO_PROGRAM_FROM_TESTS, set by each test target that starts
// the program, gives it relative to the test executable.
inline std::wstring ProgramPath() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    path.erase(path.find_last_of(L'\\') + 1);
    for (const char c : std::string(VARNELO_PROGRAM_FROM_TESTS)) path += c == '/' ? L'\\' : c;
    wchar_t full[MAX_PATH];
    GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return full;
}

}  // namespace varnelo::test
