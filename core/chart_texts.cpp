#include "core/chart_texts.h"

#include <cmath>
#include <cstdio>

#include "core/size_text.h"

namespace varnelo {

std::string PieMarkText(double value, double sum, std::string_view decimalPoint) {
    double percent = sum == 0 ? 0.0 : value * 100.0 / sum;
    percent = std::round(percent * 100.0) / 100.0;
    if (percent == 0) percent = 0;  // no "-0 %"
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.2f", percent);
    std::string text = digits;
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.')
            text.pop_back();
        else
            text.replace(point, 1, decimalPoint);
    }
    return text + " %";
}

std::string PieLegendValueText(std::int64_t valueKb, std::string_view groupSeparator) {
    return GroupedNumber(valueKb, groupSeparator) + "KB";
}

std::string PieLegendText(std::int64_t valueKb, std::string_view label,
                          std::string_view groupSeparator) {
    return PieLegendValueText(valueKb, groupSeparator) + " " + std::string(label);
}

}  // namespace varnelo
