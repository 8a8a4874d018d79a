#include "core/line_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_font.h"

namespace varnelo {
namespace {

TEST(WrapLinesTest, BreaksWhereChineseTextMayBreak) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* label;
        const char* text;
        int width;
        Lines lines;
    };
    const Case cases[] = {
        {"fits",
         "回收站中有 30 天前删除文件或文件夹：3项",
         296,
         {"回收站中有 30 天前删除文件或文件夹：3项"}},
        {"a line break of each kind",
         "一\r二\n三\r\n四\r\r五",
         296,
         {"一", "二", "三", "四", "", "五"}},
        {"a count keeps its 项",
         "回收站中有 2025/12/15 前删除文件或文件夹：5000000项",
         296,
         {"回收站中有 2025/12/15 前删除文件或文件夹：", "5000000项"}},
        {"a date stays whole",
         "回收站中有 2025/12/15 前删除文件或文件夹",
         120,
         {"回收站中有", "2025/12/15 前删除", "文件或文件夹"}},
        {"no line starts with a closing colon",
         "删除文件或文件夹：3项",
         8 * 12,
         {"删除文件或文件", "夹：3项"}},
        {"no line ends with an opening bracket", "一二三（四）", 4 * 12, {"一二三", "（四）"}},
        {"between Chinese characters",
         "合计占用空间合计占用空间",
         5 * 12,
         {"合计占用空", "间合计占用", "空间"}},
        {"blanks where it breaks are dropped, those inside kept",
         "回收站中有  60 天前",
         7 * 12,
         {"回收站中有", "60 天前"}},
        {"a word wider than the line is cut", "123456789", 4 * 7, {"1234", "5678", "9"}},
        {"at least a character a line", "项项", 5, {"项", "项"}},
        {"nothing", "", 100, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(WrapLines(c.text, c.width, test::FakeFont()), c.lines);
    }
}

}  // namespace
}  // namespace varnelo
