#pragma once

#include <string>
#include <string_view>

namespace varnelo {

// Windows names are UTF-16 that need not be valid: NTFS takes any 16-bit units, so an
// unpaired surrogate can stand in a file name. Valid UTF-16 converts to UTF-8; an unpaired
// surrogate becomes its own three-byte sequence (the generalised UTF-8 known as WTF-8), so
// that a name converted and converted back still names the same file.
std::string Utf16ToUtf8(std::u16string_view text);

// The reverse: Utf8ToUtf16(Utf16ToUtf8(t)) == t for every t. Bytes that form neither UTF-8
// nor a surrogate's three-byte sequence become U+FFFD, one for each longest run that starts
// a sequence but cannot complete it.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace varnelo
