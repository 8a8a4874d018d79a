// Reads a Recycle Bin $I record, which any program may have written, and the UTF-16 names in it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/recycle_info.h"
#include "core/utf16.h"
#include "fuzz/fuzz_check.h"

namespace varnelo {
namespace {

void PutLittleEndian(std::string& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The writer's side: version 1 pads the path to 260 units, version 2 counts its NUL.
std::string Write(const RecycleInfo& info, std::u16string path) {
    std::string out;
    PutLittleEndian(out, info.version, 8);
    PutLittleEndian(out, info.originalSize, 8);
    PutLittleEndian(out, info.deletedAt, 8);
    if (info.version == 1) {
        path.resize(260, u'\0');
    } else {
        path += u'\0';
        PutLittleEndian(out, path.size(), 4);
    }
    for (const char16_t u : path) PutLittleEndian(out, u, 2);
    return out;
}

void CheckRecord(std::string_view bytes) {
    const std::optional<RecycleInfo> info = ParseRecycleInfo(bytes);
    if (!info) return;
    VARNELO_FUZZ_CHECK(info->version == 1 || info->version == 2);
    VARNELO_FUZZ_CHECK(!info->originalPath.empty());
    VARNELO_FUZZ_CHECK(info->originalPath.find('\0') == std::string::npos);
    const std::u16string path = Utf8ToUtf16(info->originalPath);
    VARNELO_FUZZ_CHECK(Utf16ToUtf8(path) == info->originalPath);
    // Version 2 has one way of writing each record; version 1 may hold bytes after the NUL.
    const std::string again = Write(*info, path);
    if (info->version == 2) VARNELO_FUZZ_CHECK(again == bytes);
    VARNELO_FUZZ_CHECK(ParseRecycleInfo(again) == info);
}

void CheckText(std::string_view bytes) {
    const std::u16string units = Utf8ToUtf16(bytes);
    VARNELO_FUZZ_CHECK(units.size() <= bytes.size());
    const std::string text = Utf16ToUtf8(units);
    VARNELO_FUZZ_CHECK(Utf8ToUtf16(text) == units);

    std::u16string pairs;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        pairs += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       static_cast<unsigned char>(bytes[i + 1]) << 8);
    VARNELO_FUZZ_CHECK(Utf8ToUtf16(Utf16ToUtf8(pairs)) == pairs);
}

// A record as Windows writes it, around fields taken from the input.
void CheckWrittenRecord(FuzzedDataProvider& in) {
    RecycleInfo info;
    info.version = in.ConsumeBool() ? 1 : 2;
    info.originalSize = in.ConsumeIntegral<std::uint64_t>();
    info.deletedAt = in.ConsumeIntegral<std::uint64_t>();
    std::u16string path;
    const std::size_t most = info.version == 1 ? 260 : 2000;
    while (path.size() < most && in.remaining_bytes() >= 2) {
        const auto u = in.ConsumeIntegral<std::uint16_t>();
        path += static_cast<char16_t>(u == 0 ? u'\\' : u);
    }
    const std::optional<RecycleInfo> read = ParseRecycleInfo(Write(info, path));
    VARNELO_FUZZ_CHECK(read.has_value() == !path.empty());
    if (!read) return;
    VARNELO_FUZZ_CHECK(read->version == info.version);
    VARNELO_FUZZ_CHECK(read->originalSize == info.originalSize);
    VARNELO_FUZZ_CHECK(read->deletedAt == info.deletedAt);
    VARNELO_FUZZ_CHECK(Utf8ToUtf16(read->originalPath) == path);
}

void RunOne(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckRecord(bytes);
    CheckText(bytes);
    FuzzedDataProvider in(data, size);
    CheckWrittenRecord(in);
}

}  // namespace
}  // namespace varnelo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    varnelo::RunOne(data, size);
    return 0;
}
