#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace varnelo {

struct TextSize {
    int width = 0;
    int height = 0;
};
// One line of text in a window's font, in its pixels; the front end measures for core.
using MeasureText = std::function<TextSize(std::string_view utf8)>;

// The lines of text, each at most width wide, as Chinese text breaks: after a blank or
// beside a Chinese character, but never inside a number or a Latin word, never between a
// number and the character after it (a count keeps its "项"), never before closing
// punctuation ("：") nor after opening punctuation. A word wider than a line is cut where it
// must be. "\r\n", "\r" and "\n" end a line; blanks at the end of a line are dropped.
std::vector<std::string> WrapLines(std::string_view text, int width, const MeasureText& measure);

}  // namespace varnelo
