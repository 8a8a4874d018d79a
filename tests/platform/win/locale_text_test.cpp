#include "platform/win/locale_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/win/wide_text.h"

namespace varnelo {
namespace {

using namespace std::chrono;

TEST(PatternOfPictureTest, TranslatesWindowsPicturesLetterByLetter) {
    struct Case {
        const wchar_t* picture;
        bool lowerAmPm;
        const char* pattern;
    };
    const Case cases[] = {
        {.picture = L"M/d/yyyy h:mm tt", .lowerAmPm = false, .pattern = "M/d/yyyy h:mm AP"},
        {.picture = L"d/M/yyyy HH:mm tt", .lowerAmPm = true, .pattern = "d/M/yyyy HH:mm ap"},
        {.picture = L"yyyy/M/d tth:mm", .lowerAmPm = false, .pattern = "yyyy/M/d APh:mm"},
        {.picture = L"h:mm t", .lowerAmPm = false, .pattern = "h:mm AP"},
        {.picture = L"dd.MM.yy", .lowerAmPm = false, .pattern = "dd.MM.yy"},
        {.picture = L"d-M-y", .lowerAmPm = false, .pattern = "d-M-yy"},
        {.picture = L"yyyyy.M.d", .lowerAmPm = false, .pattern = "yyyy.M.d"},
        {.picture = L"yyy", .lowerAmPm = false, .pattern = "yyyy"},
        {.picture = L"hhh:mmm:sss", .lowerAmPm = false, .pattern = "hh:mm:ss"},
        {.picture = L"yyyy'\u5e74'M'\u6708'd'\u65e5'",
         .lowerAmPm = false,
         .pattern = "yyyy\xE5\xB9\xB4M\xE6\x9C\x88"
                    "d\xE6\x97\xA5"},
        {.picture = L"HH 'h' mm", .lowerAmPm = false, .pattern = "HH' h 'mm"},
        {.picture = L"H'h'mm", .lowerAmPm = false, .pattern = "H'h'mm"},
        {.picture = L"d 'de' MMMM 'de' yyyy",
         .lowerAmPm = false,
         .pattern = "d' de 'MMMM' de 'yyyy"},
        {.picture = L"dddd, MMM d", .lowerAmPm = false, .pattern = "dddd, MMM d"},
        {.picture = L"gg yyyy/M/d", .lowerAmPm = false, .pattern = "gg yyyy/M/d"},
        {.picture = L"HH''mm", .lowerAmPm = false, .pattern = "HH''mm"},
        {.picture = L"'it''s' H:mm", .lowerAmPm = false, .pattern = "'it''s 'H:mm"},
        {.picture = L"HH:mm 'open", .lowerAmPm = false, .pattern = "HH:mm' open'"},
        {.picture = L"d.M.yyyy T HH", .lowerAmPm = false, .pattern = "d.M.yyyy' T 'HH"},
        {.picture = L"d\u200f/M\u200f/yyyy",
         .lowerAmPm = false,
         .pattern = "d\xE2\x80\x8F/M\xE2\x80\x8F/yyyy"},
        {.picture = L"yyyy\U0001F4C5M", .lowerAmPm = false, .pattern = "yyyy\xF0\x9F\x93\x85M"},
        {.picture = L"", .lowerAmPm = false, .pattern = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.picture));
        EXPECT_EQ(PatternOfPicture(c.picture, c.lowerAmPm), c.pattern);
    }
}

std::wstring LocaleText(const wchar_t* locale, LCTYPE type) {
    wchar_t text[128] = {};
    GetLocaleInfoEx(locale, type, text, 128);
    return text;
}

// The text Windows itself writes with the locale's short date and short time.
std::string WindowsText(const wchar_t* locale, Moment m) {
    const year_month_day ymd{floor<days>(m)};
    const hh_mm_ss<seconds> t{m - floor<days>(m)};
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(int{ymd.year()});
    st.wMonth = static_cast<WORD>(unsigned{ymd.month()});
    st.wDay = static_cast<WORD>(unsigned{ymd.day()});
    st.wHour = static_cast<WORD>(t.hours().count());
    st.wMinute = static_cast<WORD>(t.minutes().count());
    wchar_t date[128] = {};
    wchar_t time[128] = {};
    GetDateFormatEx(locale, 0, &st, LocaleText(locale, LOCALE_SSHORTDATE).c_str(), date, 128,
                    nullptr);
    GetTimeFormatEx(locale, 0, &st, LocaleText(locale, LOCALE_SSHORTTIME).c_str(), time, 128);
    return Narrow(std::wstring(date) + L" " + time);
}

Moment At(int y, unsigned mo, unsigned d, int h, int mi) {
    return local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi};
}

TEST(DeletedTextFormatTest, ReadsBackToTheMinuteInTheLookOfEachLocale) {
    const wchar_t* locales[] = {L"zh-CN", L"en-US", L"de-DE", L"en-GB", L"ja-JP", L"fr-FR",
                                L"ko-KR", L"zh-TW", L"es-MX", L"sq-AL", L"ar-SA"};
    // Around the turns of centuries that a two-digit year would be read in, both halves of the
    // day, one-digit and two-digit fields.
    const Moment moments[] = {At(1999, 12, 31, 23, 59), At(2000, 1, 1, 0, 0),
                              At(2005, 3, 7, 15, 4),    At(2029, 12, 31, 12, 0),
                              At(2030, 1, 1, 0, 30),    At(2069, 6, 30, 11, 59),
                              At(2070, 10, 10, 12, 1),  At(1950, 1, 2, 9, 5)};
    for (const wchar_t* locale : locales) {
        SCOPED_TRACE(Narrow(locale));
        const DateTextFormat f = DeletedTextFormat(locale);
        EXPECT_NE(f.pattern, kFallbackDatePattern);
        // Windows' own look wherever its picture already has four-digit years.
        const bool fullYears =
            LocaleText(locale, LOCALE_SSHORTDATE).find(L"yyyy") != std::wstring::npos;
        for (const Moment m : moments) {
            const std::string text = FormatDateText(m, f);
            SCOPED_TRACE(text);
            EXPECT_EQ(ParseDateText(text, f), m);
            EXPECT_NE(text.find(std::to_string(int{year_month_day{floor<days>(m)}.year()})),
                      std::string::npos);
            if (fullYears) {
                EXPECT_EQ(text, WindowsText(locale, m));
            }
        }
    }
}

TEST(DeletedTextFormatTest, FollowsTheLocaleAskedForAndFallsBackForAnUnknownOne) {
    // Each call takes its own locale, whatever the user's is.
    EXPECT_EQ(DeletedTextFormat(L"en-US").pattern, "M/d/yyyy h:mm AP");
    EXPECT_NE(DeletedTextFormat(L"de-DE").pattern, DeletedTextFormat(L"en-US").pattern);
    EXPECT_NE(DeletedTextFormat(L"zh-CN").pattern, DeletedTextFormat(L"en-US").pattern);
    // The test environment's LANG makes Wine's user locale Chinese.
    EXPECT_EQ(DeletedTextFormat().pattern, DeletedTextFormat(L"zh-CN").pattern);

    const DateTextFormat unknown = DeletedTextFormat(L"xx-XX");
    EXPECT_EQ(unknown.pattern, kFallbackDatePattern);
    const Moment m = At(2024, 2, 29, 23, 59);
    EXPECT_EQ(FormatDateText(m, unknown), "2024-02-29 23:59");
    EXPECT_EQ(ParseDateText(FormatDateText(m, unknown), unknown), m);
}

TEST(GroupSeparatorTest, IsTheLocalesThousandsSeparator) {
    EXPECT_EQ(GroupSeparator(L"en-US"), ",");
    EXPECT_EQ(GroupSeparator(L"de-DE"), ".");
    EXPECT_EQ(GroupSeparator(L"zh-CN"), ",");
    EXPECT_EQ(GroupSeparator(L"fr-FR"), Narrow(LocaleText(L"fr-FR", LOCALE_STHOUSAND)));
    EXPECT_EQ(GroupSeparator(), GroupSeparator(L"zh-CN"));
}

}  // namespace
}  // namespace varnelo
