#include "core/recycle_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/recycle_records.h"

namespace varnelo {
namespace {

using namespace std::string_literals;

// Distinct bytes in every position, so that a field read in the wrong order shows.
constexpr std::uint64_t kSize = 0x0102030405060708;
constexpr std::uint64_t kDeleted = 0x01D9'5F3C'8A2B'1E00;

std::string Header(std::uint64_t version) { return test::RecordHeader(version, kSize, kDeleted); }
std::string Version1(std::u16string path) { return test::RecordVersion1(kSize, kDeleted, path); }
std::string Version2(std::u16string path) { return test::RecordVersion2(kSize, kDeleted, path); }
std::string Version2(std::u16string_view units, std::uint32_t count) {
    return test::RecordVersion2(kSize, kDeleted, units, count);
}

TEST(ParseRecycleInfoTest, ReadsBothVersions) {
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t version;
        std::string path;
    };
    const std::u16string full(260, u'x');
    const Case cases[] = {
        {.name = "version 1",
         .bytes = Version1(u"C:\\Users\\u\\a.txt"),
         .version = 1,
         .path = "C:\\Users\\u\\a.txt"},
        {.name = "version 2",
         .bytes = Version2(u"C:\\Users\\u\\a.txt"),
         .version = 2,
         .path = "C:\\Users\\u\\a.txt"},
        {.name = "chinese names, version 1",
         .bytes = Version1(u"D:\\\u8d44\u6599\\\u62a5\u544a.docx"),
         .version = 1,
         .path = "D:\\\xE8\xB5\x84\xE6\x96\x99\\\xE6\x8A\xA5\xE5\x91\x8A.docx"},
        {.name = "chinese names and two extensions, version 2",
         .bytes = Version2(u"C:\\\u7528\u6237\\\u5907\u4efd.tar.gz"),
         .version = 2,
         .path = "C:\\\xE7\x94\xA8\xE6\x88\xB7\\\xE5\xA4\x87\xE4\xBB\xBD.tar.gz"},
        {.name = "a folder", .bytes = Version2(u"E:\\photos"), .version = 2, .path = "E:\\photos"},
        {.name = "beyond the basic plane",
         .bytes = Version2(u"C:\\\U0001F600.txt"),
         .version = 2,
         .path = "C:\\\xF0\x9F\x98\x80.txt"},
        {.name = "unpaired surrogate kept",
         .bytes = Version2(u"C:\\a\xD800.txt"),
         .version = 2,
         .path = "C:\\a\xED\xA0\x80.txt"},
        {.name = "long path, version 2",
         .bytes = Version2(u"\\\\?\\C:\\" + std::u16string(1000, u'd')),
         .version = 2,
         .path = "\\\\?\\C:\\" + std::string(1000, 'd')},
        {.name = "version 1 filled to the last unit",
         .bytes = Version1(full),
         .version = 1,
         .path = std::string(260, 'x')},
        {.name = "version 1 ends at the first NUL",
         .bytes = Version1(u"C:\\a\0junk"s),
         .version = 1,
         .path = "C:\\a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RecycleInfo> info = ParseRecycleInfo(c.bytes);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->version, c.version);
        EXPECT_EQ(info->originalSize, kSize);
        EXPECT_EQ(info->deletedAt, kDeleted);
        EXPECT_EQ(info->originalPath, c.path);
    }
}

TEST(ParseRecycleInfoTest, AnythingMalformedIsNoRecord) {
    const std::string v1 = Version1(u"C:\\a.txt");
    const std::string v2 = Version2(u"C:\\a.txt");  // 9 units with the NUL
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {.name = "empty", .bytes = ""},
        {.name = "header cut short", .bytes = v2.substr(0, 23)},
        {.name = "header only", .bytes = Header(2)},
        {.name = "count cut short", .bytes = Header(2) + "\x09\x00"s},
        {.name = "version 0", .bytes = Header(0) + v2.substr(24)},
        {.name = "version 3", .bytes = Header(3) + v2.substr(24)},
        {.name = "version with high bytes", .bytes = Header(0x0100000000000002) + v2.substr(24)},
        {.name = "version 1 cut short", .bytes = v1.substr(0, v1.size() - 1)},
        {.name = "version 1 too long", .bytes = v1 + '\0'},
        {.name = "version 1 in the layout of version 2", .bytes = Header(1) + v2.substr(24)},
        {.name = "version 2 in the layout of version 1", .bytes = Header(2) + v1.substr(24)},
        {.name = "version 1 empty path", .bytes = Version1(u"")},
        {.name = "version 2 empty path", .bytes = Version2(u"")},
        {.name = "count 0", .bytes = Version2(u"", 0)},
        {.name = "count above the units", .bytes = Version2(u"C:\\a.txt\0"s, 10)},
        {.name = "count below the units", .bytes = Version2(u"C:\\a.txt\0"s, 8)},
        {.name = "odd length", .bytes = v2 + 'x'},
        {.name = "last unit cut in half", .bytes = v2.substr(0, v2.size() - 1)},
        {.name = "huge count", .bytes = Version2(u"C:\\a.txt\0"s, 0xFFFFFFFF)},
        {.name = "count that doubles past 32 bits", .bytes = Version2(u"C:\\a.txt\0"s, 0x80000009)},
        {.name = "no terminating NUL", .bytes = Version2(u"C:\\a.txt", 8)},
        {.name = "NUL inside the path", .bytes = Version2(u"C:\\a\0.txt"s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseRecycleInfo(c.bytes), std::nullopt);
    }
}

}  // namespace
}  // namespace varnelo
