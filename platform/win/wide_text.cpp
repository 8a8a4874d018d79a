#include "platform/win/wide_text.h"

#include "core/utf16.h"

namespace varnelo {

// wchar_t and char16_t are both UTF-16 units here, but distinct types: the units are copied.
std::wstring Widen(std::string_view utf8) {
    const std::u16string units = Utf8ToUtf16(utf8);
    return std::wstring(units.begin(), units.end());
}

std::string Narrow(std::wstring_view utf16) {
    return Utf16ToUtf8(std::u16string(utf16.begin(), utf16.end()));
}

}  // namespace varnelo
