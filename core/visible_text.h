#pragma once

#include <string>
#include <string_view>

namespace varnelo {

// A name or a path as the windows show it. A file name may hold any byte but "/" (and on
// Windows, through the native calls, even control characters); a line feed would break
// the name over two lines and a tab or an escape would vanish. Each control character (C0,
// DEL and C1) and each line or paragraph separator becomes the replacement mark U+FFFD,
// which every font of the program draws. Every other byte stays as it is.
std::string VisibleText(std::string_view utf8);

}  // namespace varnelo
