#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnelo {

// The Size column's text ("1,234 KB") to whole kilobytes: the last two bytes go, then
// every ',', then blanks and control bytes at both ends. Throws ConversionError naming
// what is left when that is not an integer.
std::int64_t ParseSizeText(std::string_view sizeText);

// Whole kilobytes for a byte count, as the Size column counts them: a part of one is one.
std::uint64_t KilobytesRoundedUp(std::uint64_t bytes);

// The Size column's text for a byte count: kilobytes rounded up, grouped by ',', " KB".
std::string SizeTextFromBytes(std::uint64_t bytes);

// The properties' size: the Size column's text, then the exact byte count grouped by the
// locale's separator ("2 KB（1,234 字节）").
std::string SizeWithBytesText(std::uint64_t bytes, std::string_view groupSeparator);

// A whole number with its digits grouped in threes by separator (any UTF-8 text), signed
// when negative.
std::string GroupedNumber(std::int64_t value, std::string_view separator);

// The totals' display: "0KB" for nothing, else the digits grouped in threes with the
// locale's separator (any UTF-8 text) and "KB" right after them.
std::string KilobyteDisplay(std::int64_t kb, std::string_view thousandsSeparator);

}  // namespace varnelo
