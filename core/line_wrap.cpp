#include "core/line_wrap.h"

#include <algorithm>

namespace varnelo {

namespace {

struct Character {
    std::size_t offset;  // of its first byte
    char32_t code;
};

// Bytes that are no UTF-8 count as characters of their own; they only need a place.
std::vector<Character> Decode(std::string_view text) {
    std::vector<Character> characters;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        std::size_t taken = 1;
        while (taken < length && i + taken < text.size() &&
               (static_cast<unsigned char>(text[i + taken]) & 0xC0) == 0x80)
            code = code << 6 | (static_cast<unsigned char>(text[i + taken++]) & 0x3F);
        characters.push_back({i, taken == length ? code : lead});
        i += taken;
    }
    return characters;
}

// Chinese, Japanese and Korean characters and the full-width forms.
bool IsWide(char32_t c) { return c >= 0x2E80; }

bool Closes(char32_t c) {
    return std::u32string_view(U"，。、：；！？）」』】…").find(c) != std::u32string_view::npos;
}

bool Opens(char32_t c) {
    return std::u32string_view(U"（「『【").find(c) != std::u32string_view::npos;
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Whether a line may end between before and after.
bool MayBreak(char32_t before, char32_t after) {
    if (after == U' ') return false;
    if (before == U' ') return true;
    if (Closes(after) || Opens(before)) return false;
    if (IsWide(after)) return !IsDigit(before);
    return IsWide(before);
}

void WrapParagraph(std::string_view text, int width, const MeasureText& measure,
                   std::vector<std::string>& lines) {
    const std::vector<Character> characters = Decode(text);
    const auto offset = [&](std::size_t i) {
        return i < characters.size() ? characters[i].offset : text.size();
    };
    // The text from character first up to character end, without blanks at the end.
    const auto line = [&](std::size_t first, std::size_t end) {
        std::string_view part = text.substr(offset(first), offset(end) - offset(first));
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        return part;
    };
    const auto fits = [&](std::size_t first, std::size_t end) {
        return measure(line(first, end)).width <= width;
    };
    std::size_t first = 0;
    while (true) {
        std::size_t end = characters.size();
        if (!fits(first, end)) {
            // The last break that fits; failing that, as many characters as fit, one at least.
            std::size_t broken = first;
            for (std::size_t i = first + 1; i < characters.size(); ++i) {
                if (!MayBreak(characters[i - 1].code, characters[i].code)) continue;
                if (!fits(first, i)) break;
                broken = i;
            }
            if (broken == first) {
                broken = first + 1;
                while (broken < characters.size() && fits(first, broken + 1)) ++broken;
            }
            end = broken;
        }
        lines.emplace_back(line(first, end));
        if (end == characters.size()) return;
        first = end;
    }
}

}  // namespace

std::vector<std::string> WrapLines(std::string_view text, int width, const MeasureText& measure) {
    std::vector<std::string> lines;
    while (true) {
        const std::size_t end = std::min(text.find('\r'), text.find('\n'));
        WrapParagraph(text.substr(0, end), width, measure, lines);
        if (end == std::string_view::npos) return lines;
        text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
    }
}

}  // namespace varnelo
