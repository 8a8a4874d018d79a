#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/moment.h"

// What varnelo-purge's tests on both systems share: its command lines that cannot be run.
namespace varnelo::test {

inline std::string IsoDate(Day day) {
    const std::chrono::year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()));
    return text;
}

inline const std::string kPurgeUsage =
    "用法：varnelo-purge [--days N | --before YYYY-MM-DD] [--max-size 大小] "
    "[--min-free 大小|N%] [--dry-run]";

struct UsageCase {
    std::vector<std::string> args;
    std::string message;  // on standard error after "varnelo-purge: ", followed by the usage
};

// Every one exits with 2 before any trash is read.
inline std::vector<UsageCase> UsageCases(Day today) {
    const std::string noRule = "请至少给出一条规则：--days、--before、--max-size 或 --min-free";
    const std::string tomorrow = IsoDate(today + std::chrono::days{1});
    const std::string badSize = "不是有效的大小（如 500M、10G、1.5T）：";
    return {
        {{}, noRule},
        {{"--dry-run"}, noRule},
        {{"--days", "30", "--before", "2020-01-01"}, "--days 与 --before 只能选用其一"},
        {{"--days", "3", "--days", "4"}, "--days 只能给出一次"},
        {{"--max-size", "1G", "--max-size=2G"}, "--max-size 只能给出一次"},
        // An option without its value, last or before another option.
        {{"--days"}, "--days 后缺少取值"},
        {{"--days", "--dry-run"}, "--days 后缺少取值"},
        {{"--before", "--days", "3"}, "--before 后缺少取值"},
        {{"--days", "30", "--max-size"}, "--max-size 后缺少取值"},
        {{"--min-free", "--dry-run", "--days", "3"}, "--min-free 后缺少取值"},
        // Decimal digits only, unlike the window's days box.
        {{"--days", "thirty"}, "天数不是整数：'thirty'"},
        {{"--days", "1.5"}, "天数不是整数：'1.5'"},
        {{"--days="}, "天数不是整数：''"},
        {{"--days", "+5"}, "天数不是整数：'+5'"},
        {{"--days", " 5"}, "天数不是整数：' 5'"},
        {{"--days", "5 "}, "天数不是整数：'5 '"},
        {{"--days", "0x10"}, "天数不是整数：'0x10'"},
        {{"--days", "$10"}, "天数不是整数：'$10'"},
        {{"--days", "-1"}, "天数不能为负数：'-1'"},
        {{"--days", "2147483648"}, "天数太大：'2147483648'"},
        {{"--before", "2023-02-29"}, "不是有效的日期（应为 YYYY-MM-DD）：'2023-02-29'"},
        {{"--before", "20-01-01"}, "不是有效的日期（应为 YYYY-MM-DD）：'20-01-01'"},
        {{"--before", tomorrow}, "截止日期不能晚于今天：'" + tomorrow + "'"},
        {{"--max-size", "1m"}, badSize + "'1m'"},
        {{"--max-size", "500"}, badSize + "'500'"},
        {{"--max-size=-1G"}, badSize + "'-1G'"},
        {{"--days", "30", "--max-size", "10 G"}, badSize + "'10 G'"},
        {{"--min-free", "101%"}, "不是有效的大小或百分比（如 10G、10%）：'101%'"},
        {{"--min-free", "5"}, "不是有效的大小或百分比（如 10G、10%）：'5'"},
        {{"--days", "30", "--all"}, "无法识别的参数：'--all'"},
        {{"--days", "30", "30"}, "无法识别的参数：'30'"},
        {{"--dry-run=yes", "--days", "30"}, "无法识别的参数：'--dry-run=yes'"},
    };
}

}  // namespace varnelo::test
