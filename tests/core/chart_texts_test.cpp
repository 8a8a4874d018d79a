#include "core/chart_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace varnelo {
namespace {

TEST(PieMarkTextTest, ShowsTheShareWithAtMostTwoDecimals) {
    struct Case {
        const char* label;
        double value;
        double sum;
        const char* point;
        const char* text;
    };
    const Case cases[] = {
        {"a third", 1, 3, ".", "33.33 %"},
        {"two thirds round up", 2, 3, ".", "66.67 %"},
        {"all", 5, 5, ".", "100 %"},
        {"none", 0, 5, ".", "0 %"},
        {"empty pie", 0, 0, ".", "0 %"},
        {"one decimal, no trailing zero", 1, 8, ".", "12.5 %"},
        {"rounds to nothing, no minus", -1, 300000, ".", "0 %"},
        {"tiny share", 1, 30000, ".", "0 %"},
        {"just above nothing", 1, 10000, ".", "0.01 %"},
        {"decimal comma", 1, 3, ",", "33,33 %"},
        {"no grouping", 2000, 1, ",", "200000 %"},
        {"negative share", -50, 50, ".", "-100 %"},
        {"a decimal point of several bytes", 1, 8, "٫", "12٫5 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PieMarkText(c.value, c.sum, c.point), c.text);
    }
}

TEST(PieLegendTextTest, GroupsTheKilobytesAndAddsTheLabel) {
    struct Case {
        const char* label;
        std::int64_t kb;
        const char* separator;
        const char* text;
    };
    const Case cases[] = {
        {"grouped", 1234, ",", "1,234KB  指定时间前删除文件占用空间"},
        {"zero", 0, ",", "0KB  指定时间前删除文件占用空间"},
        {"below a thousand", 999, ",", "999KB  指定时间前删除文件占用空间"},
        {"millions", 1234567, ",", "1,234,567KB  指定时间前删除文件占用空间"},
        {"beyond 32 bits", 5'000'000'000, ",", "5,000,000,000KB  指定时间前删除文件占用空间"},
        {"negative", -1234, ",", "-1,234KB  指定时间前删除文件占用空间"},
        {"the most negative", INT64_MIN, ",",
         "-9,223,372,036,854,775,808KB  指定时间前删除文件占用空间"},
        {"locale separator", 1234567, ".", "1.234.567KB  指定时间前删除文件占用空间"},
        {"a separator of several bytes", 1234567, "\u202f",
         "1\u202f234\u202f567KB  指定时间前删除文件占用空间"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PieLegendText(c.kb, kOldSliceLabel, c.separator), c.text);
    }
}

}  // namespace
}  // namespace varnelo
