#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnelo {

// The analysis chart's two slices: the old items first, then all others.
inline constexpr std::string_view kOldSliceLabel = " 指定时间前删除文件占用空间";
inline constexpr std::string_view kOtherSliceLabel = " 其它时间删除文件占用空间";

// A slice's mark: its share of sum in percent as "##0.## %": at most two decimals, no
// trailing zeros, the locale's decimal point, no grouping. A sum of 0 gives "0 %".
std::string PieMarkText(double value, double sum, std::string_view decimalPoint);

// A legend line's value: the kilobytes as "#,##0KB", grouped by the locale's separator and
// signed when negative.
std::string PieLegendValueText(std::int64_t valueKb, std::string_view groupSeparator);

// A legend line: its value, a blank, then the label as given.
std::string PieLegendText(std::int64_t valueKb, std::string_view label,
                          std::string_view groupSeparator);

}  // namespace varnelo
