#pragma once

#include <string_view>

namespace varnelo {

// Order of names as the desktop's file managers show them: letters compare without
// regard to case (ASCII letters; other bytes by their value), runs of ASCII digits by
// their value ("file2" before "file10"). Names equal so far are ordered by fewer leading
// zeros first, then by their exact bytes, so the order is strict and total.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace varnelo
