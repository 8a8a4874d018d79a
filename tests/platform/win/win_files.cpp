#include "tests/platform/win/win_files.h"

#include <string_view>

#include "tests/platform/win/store_sandbox.h"

namespace varnelo::test {

namespace fs = std::filesystem;

FileId IdOf(const fs::path& path) {
    const HANDLE handle = CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known) return {};
    return {info.dwVolumeSerialNumber,
            static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

namespace {

constexpr DWORD kShownAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

void Walk(const fs::path& root, const std::wstring& relative,
          std::map<std::wstring, std::string>& tree) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((root / relative / L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path =
            relative.empty() ? std::wstring(name) : relative + L"\\" + std::wstring(name);
        const DWORD attributes = data.dwFileAttributes;
        std::string line = "attributes " + std::to_string(attributes & kShownAttributes) + " ";
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            tree[path] = line + "<link>";
        } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            tree[path] = line + "<folder>";
            Walk(root, path, tree);
        } else {
            tree[path] = line + StoreSandbox::ReadFile(root / path);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

}  // namespace

std::map<std::wstring, std::string> TreeBelow(const fs::path& root) {
    std::map<std::wstring, std::string> tree;
    Walk(root, L"", tree);
    return tree;
}

}  // namespace varnelo::test
