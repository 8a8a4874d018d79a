#pragma once

#include <cmath>
#include <string_view>

#include "core/line_wrap.h"

namespace varnelo::test {

// A font of the dialogs' size: 7 pixels a Latin character, 12 a Chinese one, 15 a line; all
// of it scaled as a screen's dots per inch would.
inline MeasureText FakeFont(double scale = 1) {
    return [scale](std::string_view text) {
        int width = 0;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80)
                width += 7;
            else if (byte >= 0xC0)
                width += 12;
        }
        return TextSize{static_cast<int>(std::lround(width * scale)),
                        static_cast<int>(std::lround(15 * scale))};
    };
}

}  // namespace varnelo::test
