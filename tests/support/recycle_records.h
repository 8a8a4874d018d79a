#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnelo::test {

// $I records as Windows writes them, little-endian, for readers to be tested on.

inline void PutLittleEndian(std::string& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::string RecordHeader(std::uint64_t version, std::uint64_t size,
                                std::uint64_t deletedAt) {
    std::string out;
    PutLittleEndian(out, version, 8);
    PutLittleEndian(out, size, 8);
    PutLittleEndian(out, deletedAt, 8);
    return out;
}

// Version 1: the path NUL-padded to 260 units.
inline std::string RecordVersion1(std::uint64_t size, std::uint64_t deletedAt,
                                  std::u16string path) {
    std::string out = RecordHeader(1, size, deletedAt);
    path.resize(260, u'\0');
    for (const char16_t u : path) PutLittleEndian(out, u, 2);
    return out;
}

// Version 2 with the count and the units as given, so that they can disagree.
inline std::string RecordVersion2(std::uint64_t size, std::uint64_t deletedAt,
                                  std::u16string_view units, std::uint32_t count) {
    std::string out = RecordHeader(2, size, deletedAt);
    PutLittleEndian(out, count, 4);
    for (const char16_t u : units) PutLittleEndian(out, u, 2);
    return out;
}

// Version 2 as Windows writes it: the count includes the terminating NUL.
inline std::string RecordVersion2(std::uint64_t size, std::uint64_t deletedAt,
                                  std::u16string path) {
    path += u'\0';
    return RecordVersion2(size, deletedAt, path, static_cast<std::uint32_t>(path.size()));
}

}  // namespace varnelo::test
