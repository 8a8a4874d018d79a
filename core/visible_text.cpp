#include "core/visible_text.h"

namespace varnelo {

namespace {

constexpr std::string_view kReplacementMark = "\xEF\xBF\xBD";  // U+FFFD

// The length of the invisible character that text begins with, or 0.
std::size_t InvisibleAt(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(0) < 0x20 || byte(0) == 0x7F) return 1;
    // U+0080 .. U+009F
    if (text.size() >= 2 && byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) return 2;
    // U+2028, U+2029
    if (text.size() >= 3 && byte(0) == 0xE2 && byte(1) == 0x80 &&
        (byte(2) == 0xA8 || byte(2) == 0xA9))
        return 3;
    return 0;
}

}  // namespace

std::string VisibleText(std::string_view utf8) {
    std::string visible;
    visible.reserve(utf8.size());
    while (!utf8.empty()) {
        if (const std::size_t length = InvisibleAt(utf8); length > 0) {
            visible += kReplacementMark;
            utf8.remove_prefix(length);
        } else {
            visible += utf8.front();
            utf8.remove_prefix(1);
        }
    }
    return visible;
}

}  // namespace varnelo
