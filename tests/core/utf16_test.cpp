#include "core/utf16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace varnelo {
namespace {

using namespace std::string_literals;

TEST(Utf16Test, ConvertsNamesBothWaysAndKeepsUnpairedSurrogates) {
    struct Case {
        const char* name;
        std::u16string utf16;
        std::string utf8;
    };
    const Case cases[] = {
        {.name = "empty", .utf16 = u"", .utf8 = ""},
        {.name = "ascii path", .utf16 = u"C:\\Users\\u\\a.txt", .utf8 = "C:\\Users\\u\\a.txt"},
        {.name = "NUL is kept", .utf16 = u"a\0b"s, .utf8 = "a\0b"s},
        {.name = "two-byte forms", .utf16 = u"caf\u00e9 \u07ff", .utf8 = "caf\xC3\xA9 \xDF\xBF"},
        {.name = "chinese", .utf16 = u"\u62a5\u544a.docx", .utf8 = "\xE6\x8A\xA5\xE5\x91\x8A.docx"},
        {.name = "last unit before the surrogates and first after",
         .utf16 = u"\ud7ff\ue000\uffff",
         .utf8 = "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
        {.name = "pair", .utf16 = u"\U0001F600", .utf8 = "\xF0\x9F\x98\x80"},
        {.name = "highest code point", .utf16 = u"\U0010FFFF", .utf8 = "\xF4\x8F\xBF\xBF"},
        {.name = "lone high surrogate", .utf16 = u"a\xD800.txt", .utf8 = "a\xED\xA0\x80.txt"},
        {.name = "lone low surrogate", .utf16 = u"\xDFFF", .utf8 = "\xED\xBF\xBF"},
        {.name = "high surrogate at the end", .utf16 = u"x\xDBFF", .utf8 = "x\xED\xAF\xBF"},
        {.name = "pair in the wrong order",
         .utf16 = u"\xDC00\xD800",
         .utf8 = "\xED\xB0\x80\xED\xA0\x80"},
        {.name = "two highs then a low",
         .utf16 = u"\xD800\xD83D\xDE00",
         .utf8 = "\xED\xA0\x80\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    }
}

TEST(Utf16Test, AnyUnitsSurviveTheWayThereAndBack) {
    // Surrogates and the edges of each UTF-8 length are drawn far more often than chance.
    const char16_t edges[] = {0x0,    0x7F,   0x80,   0x7FF,  0x800,  0xD7FF, 0xD800,
                              0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
    std::uint32_t seed = 2024;
    for (int round = 0; round < 5000; ++round) {
        std::u16string units;
        for (int k = 0; k < 12; ++k) {
            seed = seed * 1103515245u + 12345u;
            const std::uint32_t r = seed >> 8;
            units += (r & 1) ? edges[(r >> 1) % std::size(edges)] : static_cast<char16_t>(r >> 4);
        }
        ASSERT_EQ(Utf8ToUtf16(Utf16ToUtf8(units)), units) << round;
    }
}

TEST(Utf16Test, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {.name = "lone continuation", .utf8 = "a\x80z", .utf16 = u"a\uFFFDz"},
        {.name = "bytes never used",
         .utf8 = "\xC0\xC1\xF5\xFF",
         .utf16 = u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {.name = "overlong two bytes", .utf8 = "\xC0\xAF", .utf16 = u"\uFFFD\uFFFD"},
        {.name = "overlong three bytes", .utf8 = "\xE0\x80\xAF", .utf16 = u"\uFFFD\uFFFD\uFFFD"},
        {.name = "overlong four bytes",
         .utf8 = "\xF0\x8F\xBF\xBF",
         .utf16 = u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {.name = "above U+10FFFF",
         .utf8 = "\xF4\x90\x80\x80",
         .utf16 = u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {.name = "cut short", .utf8 = "\xE6\x8A", .utf16 = u"\uFFFD"},
        {.name = "cut short before ascii", .utf8 = "\xF0\x9F\x98z", .utf16 = u"\uFFFDz"},
        {.name = "cut short twice", .utf8 = "\xE6\xE5\x91\x8A", .utf16 = u"\uFFFD\u544a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    }
}

}  // namespace
}  // namespace varnelo
