#pragma once

#include <windows.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/file_id.h"

namespace varnelo::test {

// The object at path itself, a reparse point not followed, as Windows identifies it; {} when
// it cannot be opened.
FileId IdOf(const std::filesystem::path& path);

inline bool Exists(const std::filesystem::path& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Every entry below root by path relative to it: a file's content, "<folder>" or "<link>" with
// the attributes that can be set. Reparse points are not entered. Equal trees give equal maps.
std::map<std::wstring, std::string> TreeBelow(const std::filesystem::path& root);

}  // namespace varnelo::test
