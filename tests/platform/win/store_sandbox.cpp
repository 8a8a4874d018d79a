#include "tests/platform/win/store_sandbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace varnelo::test {

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kVolumeRoots[] = L"VARNELO_VOLUME_ROOTS";

std::optional<std::wstring> Variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

bool IsReparsePoint(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool UnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Runs a program of the host next to `path` and waits, up to ten seconds, until `done(path)`:
// Wine gives no handle to wait on for a host program.
bool ByHostTool(const wchar_t* tool, const std::wstring& arguments, const fs::path& path,
                bool (*done)(const fs::path&)) {
    std::wstring command = std::wstring(tool) + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW((L"Z:\\bin\\" + std::wstring(tool)).c_str(), command.data(), nullptr,
                        nullptr, FALSE, 0, nullptr, path.parent_path().c_str(), &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int i = 0; i < 1000 && !done(path); ++i) Sleep(10);
    return done(path);
}

bool IsGone(const fs::path& path) {
    return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool IsThere(const fs::path& path) { return !IsGone(path); }

bool IsFolder(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

StoreSandbox::StoreSandbox() : savedRoots_(Variable(kVolumeRoots)) {
    const fs::path temp = fs::temp_directory_path();
    for (unsigned n = GetCurrentProcessId() * 7919u + GetTickCount();; ++n) {
        root_ = temp / ("varnelo-test-" + std::to_string(n));
        if (fs::create_directory(root_)) break;
    }
    root_ = fs::canonical(root_);
    SetEnvironmentVariableW(kVolumeRoots, L"");
}

StoreSandbox::~StoreSandbox() {
    SetEnvironmentVariableW(kVolumeRoots, savedRoots_ ? savedRoots_->c_str() : nullptr);
    // The links go first, as links: Wine removes through them, and so would removing the tree.
    for (const fs::path& link : links_) {
        if (IsGone(link)) continue;
        const bool removed =
            UnderWine() ? ByHostTool(L"rm", L"-f -- " + link.filename().wstring(), link, IsGone)
            : IsFolder(link) ? RemoveDirectoryW(link.c_str()) != 0
                             : DeleteFileW(link.c_str()) != 0;
        if (!removed) {
            std::fprintf(stderr, "left the sandbox in place, a link in it stayed\n");
            return;
        }
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void StoreSandbox::RequireInside(const fs::path& path) const {
    const fs::path normal = path.lexically_normal();
    const fs::path relative = normal.lexically_relative(root_);
    if (!normal.is_absolute() || relative.empty() || *relative.begin() == "..") {
        std::fprintf(stderr, "refusing to work outside the sandbox: %ls\n", normal.c_str());
        std::abort();
    }
}

void StoreSandbox::UseVolumes(const std::vector<fs::path>& volumes) {
    std::wstring list;
    for (const fs::path& volume : volumes) {
        if (!list.empty()) list += L';';
        list += volume.wstring();
    }
    SetEnvironmentVariableW(kVolumeRoots, list.c_str());
}

void StoreSandbox::WriteFile(const fs::path& path, std::string_view bytes, std::uint64_t modified) {
    fs::create_directories(path.parent_path());
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    EXPECT_TRUE(
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    if (modified != 0) {
        const FILETIME time{static_cast<DWORD>(modified), static_cast<DWORD>(modified >> 32)};
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    }
    CloseHandle(file);
}

std::string StoreSandbox::ReadFile(const fs::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    std::string bytes(1 << 20, '\0');
    DWORD length = 0;
    if (file == INVALID_HANDLE_VALUE ||
        !::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &length, nullptr))
        length = 0;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    bytes.resize(length);
    return bytes;
}

bool StoreSandbox::MakeSiblingLink(const fs::path& link, const std::wstring& target) {
    if (target.empty() || target.find_first_of(L"\\/:") != std::wstring::npos || target == L"." ||
        target == L"..") {
        std::fprintf(stderr, "refusing a link that could leave the sandbox\n");
        std::abort();
    }
    links_.push_back(link);
    const bool toFolder = IsFolder(link.parent_path() / target);
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(),
                            (toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                                SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        IsReparsePoint(link))
        return true;
    // Wine's CreateSymbolicLinkW does nothing; the host's ln, run where the link goes, does.
    return UnderWine() && ByHostTool(L"ln", L"-s -- " + target + L" " + link.filename().wstring(),
                                     link, toFolder ? IsReparsePoint : IsThere);
}

}  // namespace varnelo::test
