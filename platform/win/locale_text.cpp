#include "platform/win/locale_text.h"

#include <optional>

#include "platform/win/wide_text.h"

namespace varnelo {

namespace {

std::optional<std::wstring> LocaleText(const wchar_t* localeName, LCTYPE type) {
    const int size = GetLocaleInfoEx(localeName, type, nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    if (GetLocaleInfoEx(localeName, type, text.data(), size) <= 0) return std::nullopt;
    text.resize(static_cast<std::size_t>(size - 1));
    return text;
}

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Literal text in the pattern: a quote doubled, and quoted when it holds letters, which would
// read as fields.
void AppendLiteral(std::string& out, std::wstring_view text) {
    bool hasLetter = false;
    for (const wchar_t c : text) hasLetter = hasLetter || IsAsciiLetter(c);
    if (hasLetter) out += '\'';
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != L'\'') continue;
        out += Narrow(text.substr(start, i - start));
        if (i < text.size()) out += "''";
        start = i + 1;
    }
    if (hasLetter) out += '\'';
}

// The pattern letters for a run of one picture letter.
std::string Field(wchar_t letter, std::size_t run, bool lowerAmPm) {
    const auto repeat = [](char c, std::size_t n) { return std::string(n, c); };
    switch (letter) {
        case L'd':  // three or more: day names
        case L'M':  // three or more: month names
            return repeat(static_cast<char>(letter), std::min<std::size_t>(run, 4));
        case L'y':
            return run <= 2 ? "yy" : "yyyy";
        case L'h':
        case L'H':
        case L'm':
        case L's':
            return repeat(static_cast<char>(letter), std::min<std::size_t>(run, 2));
        case L't':
            return lowerAmPm ? "ap" : "AP";
        default:  // g, gg: the era, which the pattern letters have no field for
            return repeat(static_cast<char>(letter), run);
    }
}

bool IsPictureLetter(wchar_t c) {
    return std::wstring_view(L"dMyghHmst").find(c) != std::wstring_view::npos;
}

bool HasLowerAsciiLetter(std::wstring_view text) {
    for (const wchar_t c : text) {
        if (c >= L'a' && c <= L'z') return true;
    }
    return false;
}

}  // namespace

std::string PatternOfPicture(std::wstring_view picture, bool lowerAmPm) {
    std::string out;
    std::wstring literal;
    std::size_t i = 0;
    while (i < picture.size()) {
        const wchar_t c = picture[i];
        if (c == L'\'') {
            // Quoted text; two quotes stand for one, inside or outside; an unclosed quote
            // runs to the end.
            if (i + 1 < picture.size() && picture[i + 1] == L'\'') {
                literal += L'\'';
                i += 2;
                continue;
            }
            for (++i; i < picture.size(); ++i) {
                if (picture[i] != L'\'') {
                    literal += picture[i];
                } else if (i + 1 < picture.size() && picture[i + 1] == L'\'') {
                    literal += L'\'';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else if (IsPictureLetter(c)) {
            std::size_t end = i;
            while (end < picture.size() && picture[end] == c) ++end;
            AppendLiteral(out, literal);
            literal.clear();
            out += Field(c, end - i, lowerAmPm);
            i = end;
        } else {
            literal += c;
            ++i;
        }
    }
    AppendLiteral(out, literal);
    return out;
}

DateTextFormat DeletedTextFormat(const wchar_t* localeName) {
    const std::optional<std::wstring> date = LocaleText(localeName, LOCALE_SSHORTDATE);
    const std::optional<std::wstring> time = LocaleText(localeName, LOCALE_SSHORTTIME);
    const std::wstring am = LocaleText(localeName, LOCALE_S1159).value_or(L"");
    const std::wstring pm = LocaleText(localeName, LOCALE_S2359).value_or(L"");
    // No pattern reads back, so an unknown locale gets the fallback.
    const std::string pattern =
        date && time ? PatternOfPicture(*date + L" " + *time, HasLowerAsciiLetter(am)) : "";
    return MakeDateTextFormat(pattern, Narrow(am), Narrow(pm));
}

std::string GroupSeparator(const wchar_t* localeName) {
    return Narrow(LocaleText(localeName, LOCALE_STHOUSAND).value_or(L","));
}

}  // namespace varnelo
