#pragma once

#include <string>
#include <string_view>

namespace varnelo {

// The edge between the program's UTF-8 and the W functions' UTF-16, by the rules of
// core/utf16.h: any name Windows gives converts there and back unchanged.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace varnelo
