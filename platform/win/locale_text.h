#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "core/date_text.h"

namespace varnelo {

// A locale is named as the Ex functions take it ("zh-CN"); LOCALE_NAME_USER_DEFAULT (null)
// is the user's own.

// The locale's short date and short time, as the Date Deleted column writes them, made safe
// to read back (core/date_text.h: four-digit years, a fallback for anything unreadable).
// The column's look is Windows' own; only the calendar is always the Gregorian one.
DateTextFormat DeletedTextFormat(const wchar_t* localeName = LOCALE_NAME_USER_DEFAULT);

// The locale's thousands separator, as UTF-8.
std::string GroupSeparator(const wchar_t* localeName = LOCALE_NAME_USER_DEFAULT);

// A Windows date or time picture (d dd ddd dddd, M MM MMM MMMM, y yy yyyy yyyyy, g gg,
// h hh H HH, m mm, s ss, t tt, 'quoted text') in the pattern letters of core/date_text.h.
// The AM/PM texts are written in full (t as well as tt), in lower case when lowerAmPm.
std::string PatternOfPicture(std::wstring_view picture, bool lowerAmPm);

}  // namespace varnelo
