#pragma once

#include <windows.h>

#include <string>

namespace varnelo::test {

// The full path of a program built beside the tests, from its path relative to the running
// test executable (as each test target's definitions give it).
inline std::wstring PathBesideTests(const char* relative) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    path.erase(path.find_last_of(L'\\') + 1);
    for (const char c : std::string(relative)) path += c == '/' ? L'\\' : c;
    wchar_t full[MAX_PATH];
    GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return full;
}

}  // namespace varnelo::test
