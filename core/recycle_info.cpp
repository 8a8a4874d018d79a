#include "core/recycle_info.h"

#include "core/utf16.h"

namespace varnelo {

namespace {

constexpr std::size_t kHeaderBytes = 24;
constexpr std::size_t kVersion1PathUnits = 260;

std::uint64_t ReadLittleEndian(std::string_view bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::u16string ReadUnits(std::string_view bytes, std::size_t at, std::size_t count) {
    std::u16string units(count, u'\0');
    for (std::size_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(ReadLittleEndian(bytes, at + 2 * i, 2));
    return units;
}

}  // namespace

std::optional<RecycleInfo> ParseRecycleInfo(std::string_view bytes) {
    if (bytes.size() < kHeaderBytes) return std::nullopt;
    RecycleInfo info;
    info.version = ReadLittleEndian(bytes, 0, 8);
    info.originalSize = ReadLittleEndian(bytes, 8, 8);
    info.deletedAt = ReadLittleEndian(bytes, 16, 8);

    std::u16string path;
    if (info.version == 1) {
        if (bytes.size() != kHeaderBytes + 2 * kVersion1PathUnits) return std::nullopt;
        path = ReadUnits(bytes, kHeaderBytes, kVersion1PathUnits);
        const std::size_t end = path.find(u'\0');
        if (end != std::u16string::npos) path.resize(end);
    } else if (info.version == 2) {
        if (bytes.size() < kHeaderBytes + 4) return std::nullopt;
        const std::uint64_t count = ReadLittleEndian(bytes, kHeaderBytes, 4);
        // Exactly the announced units; 64 bits, so a huge count cannot wrap.
        if (count == 0 || bytes.size() - kHeaderBytes - 4 != 2 * count) return std::nullopt;
        path = ReadUnits(bytes, kHeaderBytes + 4, static_cast<std::size_t>(count));
        if (path.find(u'\0') != path.size() - 1) return std::nullopt;
        path.pop_back();
    } else {
        return std::nullopt;
    }
    if (path.empty()) return std::nullopt;
    info.originalPath = Utf16ToUtf8(path);
    return info;
}

}  // namespace varnelo
