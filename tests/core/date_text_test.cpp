/*
 * Tests the date-text module: MakeDateTextFormat turns a locale's short date-time pattern and its
 * AM/PM texts into a pattern that FormatDateText writes and ParseDateText reads back, or into
 * kFallbackDatePattern when no such pattern can be made. Most cases check the made pattern, the
 * written text, and that parsing the written text gives the moment back, floored to the minute
 * when the made pattern has no seconds. FourDigitYearPattern is tested on its own for date-only
 * patterns. Parsing must refuse malformed, out-of-range or ambiguous text, and formats that were
 * not built by MakeDateTextFormat.
 */
#include "core/date_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace varnelo {
namespace {

using namespace std::chrono;

// Builds a local Moment from calendar fields with seconds defaulting to 0, so minute-precision
// cases compare equal to their floored read-back without extra work.
Moment At(int y, unsigned mo, unsigned d, int h, int mi, int s = 0) {
    return local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

// One locale row: the name only labels trace output, the pattern goes to MakeDateTextFormat, and
// the AM/PM texts are left empty where the pattern has no AM/PM field.
struct Locale {
    const char* name;
    const char* pattern;
    const char* am;
    const char* pm;
};

// Short date-time patterns as Qt reports them, with their AM/PM texts.
const Locale kLocales[] = {
    {.name = "zh_CN", .pattern = "yyyy/M/d HH:mm", .am = "上午", .pm = "下午"},
    {.name = "en_US", .pattern = "M/d/yy h:mm AP", .am = "AM", .pm = "PM"},
    {.name = "en_US_narrow", .pattern = "M/d/yy h:mm\u202fAP", .am = "AM", .pm = "PM"},
    {.name = "de_DE", .pattern = "dd.MM.yy HH:mm", .am = "AM", .pm = "PM"},
    {.name = "en_GB", .pattern = "dd/MM/yyyy HH:mm", .am = "am", .pm = "pm"},
    {.name = "ja_JP", .pattern = "yyyy/MM/dd H:mm", .am = "午前", .pm = "午後"},
    {.name = "fr_FR", .pattern = "dd/MM/yyyy HH:mm", .am = "AM", .pm = "PM"},
    {.name = "zh_TW", .pattern = "yyyy/M/d AP h:mm", .am = "上午", .pm = "下午"},
    {.name = "ko_KR", .pattern = "yy. M. d. AP h:mm", .am = "오전", .pm = "오후"},
    {.name = "seconds", .pattern = "yyyy-MM-dd HH:mm:ss", .am = "AM", .pm = "PM"},
    {.name = "quoted", .pattern = "dd/MM/yyyy 'at' h:mm ap", .am = "AM", .pm = "PM"},
    {.name = "cjk_units", .pattern = "yyyy'年'M'月'd'日' H'时'm'分'", .am = "", .pm = ""},
    {.name = "packed", .pattern = "yyMdHm", .am = "", .pm = ""},
    {.name = "fallback", .pattern = "d MMM yyyy HH:mm", .am = "", .pm = ""},
};

// Expected input and output of MakeDateTextFormat; made stays nullptr in the fallback cases, which
// compare against kFallbackDatePattern instead.
struct MakeCase {
    const char* pattern;
    const char* am;
    const char* pm;
    const char* made = nullptr;
};

// Two-digit and four-digit years both come out as yyyy, a lone A or a becomes AP or ap, and other
// fields and separators stay as the locale wrote them.
TEST(MakeDateTextFormatTest, KeepsTheLocaleLookWithFourDigitYears) {
    const MakeCase cases[] = {
        {.pattern = "yyyy/M/d HH:mm", .am = "上午", .pm = "下午", .made = "yyyy/M/d HH:mm"},
        {.pattern = "M/d/yy h:mm AP", .am = "AM", .pm = "PM", .made = "M/d/yyyy h:mm AP"},
        {.pattern = "dd.MM.yy HH:mm", .am = "AM", .pm = "PM", .made = "dd.MM.yyyy HH:mm"},
        {.pattern = "dd/MM/yyyy HH:mm", .am = "AM", .pm = "PM", .made = "dd/MM/yyyy HH:mm"},
        {.pattern = "yyyy/MM/dd H:mm", .am = "AM", .pm = "PM", .made = "yyyy/MM/dd H:mm"},
        {.pattern = "yyyy/M/d A h:mm", .am = "上午", .pm = "下午", .made = "yyyy/M/d AP h:mm"},
        {.pattern = "yyyy/M/d ah:mm", .am = "上午", .pm = "下午", .made = "yyyy/M/d aph:mm"},
        {.pattern = "yyyy-MM-dd HH:mm:ss", .am = "", .pm = "", .made = "yyyy-MM-dd HH:mm:ss"},
        // Quotes are only kept where letters need them.
        {.pattern = "yyyy'年'M'月'd'日' H:mm", .am = "", .pm = "", .made = "yyyy年M月d日 H:mm"},
        {.pattern = "dd/MM/yyyy 'at' HH:mm", .am = "", .pm = "", .made = "dd/MM/yyyy' at 'HH:mm"},
        {.pattern = "dd/MM/yyyy HH''mm", .am = "", .pm = "", .made = "dd/MM/yyyy HH''mm"},
        // A short field running into digits could not be split again.
        {.pattern = "yyMdHm", .am = "", .pm = "", .made = "yyyyMMddHHm"},
        {.pattern = "yyyy-M-d H'0'm", .am = "", .pm = "", .made = "yyyy-M-d HH0m"},
        // With no AM/PM token 'h' already counts 0-23.
        {.pattern = "dd/MM/yyyy h:mm", .am = "", .pm = "", .made = "dd/MM/yyyy h:mm"},
    };
    // In "yyMdHm" the M, d and H fields are widened to two digits so the digits can be split
    // again, while the last m stays because nothing follows it; "H'0'm" likewise gets HH before
    // the literal 0.
    for (const MakeCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        const DateTextFormat f = MakeDateTextFormat(c.pattern, c.am, c.pm);
        EXPECT_EQ(f.pattern, c.made);
        EXPECT_EQ(f.amText, c.am);
        EXPECT_EQ(f.pmText, c.pm);
        // Making a format from an already made pattern must give that same pattern back, so a
        // stored made pattern can be passed through again unchanged.
        EXPECT_EQ(MakeDateTextFormat(f.pattern, c.am, c.pm).pattern, f.pattern);
    }
}

// Each input ends in the fallback: month or weekday names, fields such as t, zzz or e, one- or
// three-digit years, hhh, a missing or repeated field, a field hidden in quotes, or AM/PM texts
// that are empty, equal when ASCII case is ignored, one a prefix of the other, or starting with a
// digit straight after the minutes.
TEST(MakeDateTextFormatTest, FallsBackWhenThePatternCannotBeReadBack) {
    const MakeCase cases[] = {
        {.pattern = "", .am = "AM", .pm = "PM"},
        {.pattern = "d MMM yyyy HH:mm", .am = "AM", .pm = "PM"},
        {.pattern = "dddd, d MMMM yyyy HH:mm", .am = "AM", .pm = "PM"},
        {.pattern = "ddd dd/MM/yyyy HH:mm", .am = "AM", .pm = "PM"},
        {.pattern = "dd/MM/yyyy HH:mm t", .am = "AM", .pm = "PM"},
        {.pattern = "yyyy-MM-dd HH:mm:ss.zzz", .am = "AM", .pm = "PM"},
        {.pattern = "dd/MM/yyyy HH:mm e", .am = "AM", .pm = "PM"},
        {.pattern = "y-MM-dd HH:mm", .am = "AM", .pm = "PM"},
        {.pattern = "yyy-MM-dd HH:mm", .am = "AM", .pm = "PM"},
        {.pattern = "dd/MM/yyyy hhh:mm", .am = "AM", .pm = "PM"},
        // a field missing
        {.pattern = "dd/MM HH:mm", .am = "AM", .pm = "PM"},
        {.pattern = "MM/yyyy HH:mm", .am = "AM", .pm = "PM"},
        {.pattern = "dd/yyyy HH:mm", .am = "AM", .pm = "PM"},
        {.pattern = "dd/MM/yyyy", .am = "AM", .pm = "PM"},
        {.pattern = "dd/MM/yyyy HH", .am = "AM", .pm = "PM"},
        {.pattern = "dd/MM/yyyy 'HH:mm'", .am = "AM", .pm = "PM"},
        // a field twice
        {.pattern = "dd/MM/yyyy HH:mm (yy)", .am = "AM", .pm = "PM"},
        {.pattern = "dd/MM/yyyy h:mm AP AP", .am = "AM", .pm = "PM"},
        // AM/PM texts that the reader could not tell apart
        {.pattern = "M/d/yy h:mm AP", .am = "", .pm = "PM"},
        {.pattern = "M/d/yy h:mm AP", .am = "am", .pm = "AM"},
        {.pattern = "M/d/yy h:mm AP", .am = "A", .pm = "AM"},
        {.pattern = "M/d/yy h:mm AP", .am = "AM", .pm = "a"},
        {.pattern = "M/d/yy h:mmAP", .am = "1st", .pm = "2nd"},
    };
    for (const MakeCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Only the pattern is compared here; the AM/PM texts of a fallback format are not checked.
        EXPECT_EQ(MakeDateTextFormat(c.pattern, c.am, c.pm).pattern, kFallbackDatePattern);
    }
    // AM/PM texts only matter when the pattern writes them.
    EXPECT_EQ(MakeDateTextFormat("dd/MM/yyyy HH:mm", "", "").pattern, "dd/MM/yyyy HH:mm");
}

// One round-trip row: pattern and texts go through MakeDateTextFormat, then when must be written
// as text.
struct Written {
    const char* pattern;
    const char* am;
    const char* pm;
    Moment when;
    const char* text;
};

// The texts follow the made pattern rather than the input: "M/d/yy" writes 2026, 0:00 under h and
// AP writes "12:00 AM" and 12:00 writes "12:00 PM". AP writes the text in upper case and ap in
// lower case, whatever case the AM/PM texts had. "d MMM yyyy" falls back, so its text takes the
// fallback's year-month-day and hours:minutes shape.
TEST(FormatDateTextTest, WritesWhatTheLocaleShows) {
    const Written cases[] = {
        {"yyyy/M/d HH:mm", "上午", "下午", At(2026, 1, 5, 9, 5), "2026/1/5 09:05"},
        {"M/d/yy h:mm AP", "AM", "PM", At(2026, 1, 5, 0, 0), "1/5/2026 12:00 AM"},
        {"M/d/yy h:mm AP", "AM", "PM", At(2026, 1, 5, 12, 0), "1/5/2026 12:00 PM"},
        {"M/d/yy h:mm AP", "AM", "PM", At(2026, 1, 5, 13, 5), "1/5/2026 1:05 PM"},
        {"M/d/yy h:mm AP", "am", "pm", At(2026, 1, 5, 13, 5), "1/5/2026 1:05 PM"},
        {"M/d/yy h:mm ap", "AM", "PM", At(2026, 1, 5, 11, 59), "1/5/2026 11:59 am"},
        {"dd.MM.yy HH:mm", "", "", At(1999, 12, 31, 23, 59), "31.12.1999 23:59"},
        {"yyyy/MM/dd H:mm", "", "", At(2000, 1, 1, 0, 0), "2000/01/01 0:00"},
        {"yyyy/M/d AP h:mm", "上午", "下午", At(2026, 3, 9, 15, 30), "2026/3/9 下午 3:30"},
        {"yyyy-MM-dd HH:mm:ss", "", "", At(2026, 3, 9, 15, 30, 7), "2026-03-09 15:30:07"},
        // minute precision when the pattern has no seconds
        {"dd/MM/yyyy HH:mm", "", "", At(2026, 3, 9, 15, 30, 59), "09/03/2026 15:30"},
        {"dd/MM/yyyy 'at' h:mm", "", "", At(2026, 3, 9, 15, 30), "09/03/2026 at 15:30"},
        {"yyMdHm", "", "", At(2026, 3, 9, 5, 7), "20260309057"},
        {"d MMM yyyy", "", "", At(2026, 3, 9, 5, 7), "2026-03-09 05:07"},
    };
    for (const Written& c : cases) {
        SCOPED_TRACE(c.pattern);
        const DateTextFormat f = MakeDateTextFormat(c.pattern, c.am, c.pm);
        EXPECT_EQ(FormatDateText(c.when, f), c.text);
        // Seconds are detected by any 's' in the made pattern; without it the read-back is
        // floored, so 15:30:59 reads back as 15:30:00.
        const bool hasSeconds = f.pattern.find('s') != std::string::npos;
        EXPECT_EQ(ParseDateText(c.text, f), hasSeconds ? c.when : floor<minutes>(c.when));
    }
}

// Outside the years 1 to 9999 nothing is written, rather than a wrapped or five-digit
// year: a modification time can say anything.
TEST(FormatDateTextTest, WritesNothingForYearsNoLocaleCanWrite) {
    const DateTextFormat f = MakeDateTextFormat("yyyy/M/d HH:mm", "", "");
    // A day count whose year, as the name says, lies past 9999.
    const Moment year36812 = local_days{days{12725328}};
    for (const Moment m :
         {year36812, At(10000, 1, 1, 0, 0), At(0, 12, 31, 23, 59), At(-28724, 2, 20, 0, 36)}) {
        EXPECT_EQ(FormatDateText(m, f), "");
    }
    // The two bounds are still written; yyyy pads year 1 to "0001" while M and d are not padded.
    EXPECT_EQ(FormatDateText(At(9999, 12, 31, 23, 59), f), "9999/12/31 23:59");
    EXPECT_EQ(FormatDateText(At(1, 1, 1, 0, 0), f), "0001/1/1 00:00");
}

// The date picker shows the locale's short date, but a year typed as "99" must not mean
// 2099: every year has four digits.
TEST(FourDigitYearPatternTest, WidensEveryYearAndKeepsTheRest) {
    // Every year width, even y or yyyyy, becomes yyyy; month names are kept, and quotes around
    // non-letter literals are dropped as in MakeDateTextFormat.
    const std::pair<const char*, const char*> cases[] = {
        {"M/d/yy", "M/d/yyyy"},
        {"dd.MM.yy", "dd.MM.yyyy"},
        {"dd/MM/yyyy", "dd/MM/yyyy"},
        {"yyyy/M/d", "yyyy/M/d"},
        {"yy. M. d.", "yyyy. M. d."},
        {"d MMM y", "d MMM yyyy"},
        {"yyyy'年'M'月'd'日'", "yyyy年M月d日"},
        {"dd-MM-yyyyy", "dd-MM-yyyy"},
    };
    for (const auto& [locale, widened] : cases) {
        SCOPED_TRACE(locale);
        EXPECT_EQ(FourDigitYearPattern(locale), widened);
    }
}

// Every kLocales row must read back each moment it writes. The moments cover the AM/PM edges
// (0:59, 11:59, 12:00, 12:59, 13:00), the leap day of 2000, year ends, 1970, a year before 1970,
// and a moment with seconds that is kept only where the pattern has seconds.
TEST(DateTextTest, EveryLocaleReadsBackItsOwnTexts) {
    const Moment moments[] = {
        At(1999, 12, 31, 23, 59), At(2000, 1, 1, 0, 0),    At(2000, 2, 29, 12, 0),
        At(2026, 1, 1, 0, 0),     At(2026, 6, 15, 12, 0),  At(2026, 6, 15, 12, 59),
        At(2026, 6, 15, 0, 59),   At(2026, 6, 15, 11, 59), At(2026, 6, 15, 13, 0),
        At(2026, 12, 31, 23, 59), At(1970, 1, 1, 0, 0),    At(2099, 10, 10, 10, 10, 10),
        At(1926, 7, 4, 8, 30),
    };
    for (const Locale& loc : kLocales) {
        const DateTextFormat f = MakeDateTextFormat(loc.pattern, loc.am, loc.pm);
        const bool hasSeconds = f.pattern.find('s') != std::string::npos;
        for (const Moment m : moments) {
            const std::string text = FormatDateText(m, f);
            SCOPED_TRACE(std::string(loc.name) + ": " + text);
            const Moment expected = hasSeconds ? m : floor<minutes>(m);
            EXPECT_EQ(ParseDateText(text, f), expected);
        }
    }
}

TEST(ParseDateTextTest, RefusesAnythingItWouldNotWrite) {
    // The made pattern here is "M/d/yyyy h:mm AP", so reading is exact: each separator and space
    // must match, mm needs two digits, h must be 1 to 12, the date must exist (2026 is no leap
    // year) and the AM/PM text must be complete.
    const DateTextFormat us = MakeDateTextFormat("M/d/yy h:mm AP", "AM", "PM");
    const char* bad[] = {
        "",
        "1/5/26 1:05 PM",  // a two-digit year is never guessed
        "2/30/2026 1:05 PM",
        "2/29/2026 1:05 PM",
        "13/5/2026 1:05 PM",
        "0/5/2026 1:05 PM",
        "1/0/2026 1:05 PM",
        "1/5/2026 0:05 AM",
        "1/5/2026 13:05 PM",
        "1/5/2026 123:05 PM",
        "1/5/2026 1:60 PM",
        "1/5/2026 1:5 PM",
        "1/5/2026 1:05",
        "1/5/2026 1:05 XM",
        "1/5/2026 1:05 PM ",
        " 1/5/2026 1:05 PM",
        "1/5/2026  1:05 PM",
        "1-5-2026 1:05 PM",
        "1/5/20266 1:05 PM",
        "1/5/2026 1:05 P",
        "1/5/0000 1:05 PM",  // no locale writes the year 0
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseDateText(text, us), std::nullopt);
    }

    // The fallback format reads 2024-02-29 because 2024 is a leap year, but it refuses a
    // non-existent date, hour 24, a one-digit MM or mm, extra seconds and a T separator.
    const DateTextFormat plain = MakeDateTextFormat(kFallbackDatePattern, "", "");
    EXPECT_EQ(ParseDateText("2024-02-29 10:00", plain), At(2024, 2, 29, 10, 0));
    const char* badPlain[] = {"2026-02-29 10:00",    "2026-01-05 24:00", "2026-1-05 10:00",
                              "2026-01-05 10:00:00", "2026-01-05T10:00", "2026-01-05 10:0"};
    for (const char* text : badPlain) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseDateText(text, plain), std::nullopt);
    }
}

// With h, 12 followed by the AM text is hour 0, so "12:30 am" reads as 0:30.
TEST(ParseDateTextTest, AmPmIgnoresAsciiCase) {
    const DateTextFormat us = MakeDateTextFormat("M/d/yy h:mm AP", "AM", "PM");
    for (const char* text : {"1/5/2026 1:05 PM", "1/5/2026 1:05 pm", "1/5/2026 1:05 pM"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseDateText(text, us), At(2026, 1, 5, 13, 5));
    }
    EXPECT_EQ(ParseDateText("1/5/2026 12:30 am", us), At(2026, 1, 5, 0, 30));
}

// With HH and AP together the hour is written in 24-hour form alongside the AM/PM text, and
// reading refuses any text where the hour and the AM/PM text disagree.
TEST(ParseDateTextTest, TwentyFourHourFieldMustAgreeWithAmPm) {
    const DateTextFormat f = MakeDateTextFormat("yyyy-MM-dd HH:mm AP", "AM", "PM");
    EXPECT_EQ(FormatDateText(At(2026, 1, 5, 13, 0), f), "2026-01-05 13:00 PM");
    EXPECT_EQ(ParseDateText("2026-01-05 13:00 PM", f), At(2026, 1, 5, 13, 0));
    EXPECT_EQ(ParseDateText("2026-01-05 13:00 AM", f), std::nullopt);
    EXPECT_EQ(ParseDateText("2026-01-05 01:00 PM", f), std::nullopt);
}

// Each format would make MakeDateTextFormat change or fall back: a two-digit year, a month name,
// packed short fields, AM/PM texts equal when ASCII case is ignored, no time fields. ParseDateText
// must refuse even the text it just wrote with such a format.
TEST(ParseDateTextTest, RefusesFormatsThatWereNotMadeReadable) {
    // Built by hand rather than through MakeDateTextFormat.
    const DateTextFormat cases[] = {
        {.pattern = "M/d/yy h:mm AP", .amText = "AM", .pmText = "PM"},
        {.pattern = "d MMM yyyy HH:mm", .amText = "", .pmText = ""},
        {.pattern = "yyyyMdHm", .amText = "", .pmText = ""},
        {.pattern = "M/d/yyyy h:mm AP", .amText = "AM", .pmText = "am"},
        {.pattern = "yyyy-MM-dd", .amText = "", .pmText = ""},
    };
    for (const DateTextFormat& f : cases) {
        SCOPED_TRACE(f.pattern);
        EXPECT_EQ(ParseDateText(FormatDateText(At(2026, 1, 5, 13, 5), f), f), std::nullopt);
    }
}

}  // namespace
}  // namespace varnelo
