#include "core/visible_text.h"

#include <gtest/gtest.h>

namespace varnelo {
namespace {

TEST(VisibleTextTest, MarksWhatWouldBreakOrHideALineAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view visible;
    };
    const Case cases[] = {
        {"plain", "report 2026.txt", "report 2026.txt"},
        {"Chinese", "季度报告.docx", "季度报告.docx"},
        {"a line feed", "line\nbreak", "line\uFFFDbreak"},
        {"each of carriage return and line feed", "a\r\nb", "a\uFFFD\uFFFDb"},
        {"tab, escape, DEL", "\tx\x1b[1my\x7f", "\uFFFDx\uFFFD[1my\uFFFD"},
        {"the first and the last byte value of C0",
         std::string_view("\x01"
                          "a\x1f",
                          3),
         "\uFFFDa\uFFFD"},
        {"C1 controls", "a\u0085b\u009fc\u0080", "a\uFFFDb\uFFFDc\uFFFD"},
        {"no-break space is no control", "a\u00a0b", "a\u00a0b"},
        {"line and paragraph separators", "a\u2028b\u2029c", "a\uFFFDb\uFFFDc"},
        {"their neighbours are shown", "a\u2027b\u202fc", "a\u2027b\u202fc"},
        {"bytes of no character pass on", "a\xff\xc2", "a\xff\xc2"},
        {"a replacement mark stays one", "a\uFFFDb", "a\uFFFDb"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VisibleText(c.text), c.visible);
        EXPECT_EQ(VisibleText(VisibleText(c.text)), c.visible);
    }
}

}  // namespace
}  // namespace varnelo
