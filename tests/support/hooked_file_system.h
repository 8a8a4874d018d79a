#pragma once

#include <functional>
#include <string>

#include "core/file_system.h"

namespace varnelo::test {

// Another file system's calls, each preceded by a hook that may act as another process
// would at that moment, or answer in the call's place: a code other than Ok is the call's
// result, and the call is not made. The hook is given the call's name.
class HookedFileSystem final : public FileSystem {
  public:
    HookedFileSystem(FileSystem& real, std::function<FsCode(const char* call)> hook)
        : real_(real), hook_(std::move(hook)) {}

    FsResult<DirHandle> OpenDirectory(const std::string& path) override {
        if (const FsCode code = Before("OpenDirectory"); code != FsCode::Ok) return {code};
        return real_.OpenDirectory(path);
    }
    FsResult<DirHandle> OpenChildDirectory(DirHandle dir, const std::string& name) override {
        if (const FsCode code = Before("OpenChildDirectory"); code != FsCode::Ok) return {code};
        return real_.OpenChildDirectory(dir, name);
    }
    FsResult<DirHandle> OpenParent(DirHandle dir) override {
        if (const FsCode code = Before("OpenParent"); code != FsCode::Ok) return {code};
        return real_.OpenParent(dir);
    }
    void Close(DirHandle dir) override { real_.Close(dir); }
    FsResult<EntryStatus> StatDirectory(DirHandle dir) override {
        if (const FsCode code = Before("StatDirectory"); code != FsCode::Ok) return {code};
        return real_.StatDirectory(dir);
    }
    FsResult<EntryStatus> StatEntry(DirHandle dir, const std::string& name) override {
        if (const FsCode code = Before("StatEntry"); code != FsCode::Ok) return {code};
        return real_.StatEntry(dir, name);
    }
    FsResult<std::vector<std::string>> ListEntries(DirHandle dir) override {
        if (const FsCode code = Before("ListEntries"); code != FsCode::Ok) return {code};
        return real_.ListEntries(dir);
    }
    FsStatus SetMode(DirHandle dir, std::uint32_t mode) override {
        if (const FsCode code = Before("SetMode"); code != FsCode::Ok) return {code};
        return real_.SetMode(dir, mode);
    }
    FsStatus RemoveFile(DirHandle dir, const std::string& name) override {
        if (const FsCode code = Before("RemoveFile"); code != FsCode::Ok) return {code};
        return real_.RemoveFile(dir, name);
    }
    FsStatus RemoveEmptyDirectory(DirHandle dir, const std::string& name) override {
        if (const FsCode code = Before("RemoveEmptyDirectory"); code != FsCode::Ok) return {code};
        return real_.RemoveEmptyDirectory(dir, name);
    }
    FsResult<std::string> ReadSmallFile(DirHandle dir, const std::string& name,
                                        std::size_t limit) override {
        if (const FsCode code = Before("ReadSmallFile"); code != FsCode::Ok) return {code};
        return real_.ReadSmallFile(dir, name, limit);
    }
    FsStatus ReplaceSmallFile(DirHandle dir, const std::string& name, std::string_view content,
                              DirHandle scratch) override {
        if (const FsCode code = Before("ReplaceSmallFile"); code != FsCode::Ok) return {code};
        return real_.ReplaceSmallFile(dir, name, content, scratch);
    }
    FsStatus MakeDirectory(DirHandle dir, const std::string& name) override {
        if (const FsCode code = Before("MakeDirectory"); code != FsCode::Ok) return {code};
        return real_.MakeDirectory(dir, name);
    }
    FsStatus MoveEntry(DirHandle from, const std::string& name, DirHandle to,
                       const std::string& newName) override {
        if (const FsCode code = Before("MoveEntry"); code != FsCode::Ok) return {code};
        return real_.MoveEntry(from, name, to, newName);
    }
    FsStatus TryLock(DirHandle dir) override {
        if (const FsCode code = Before("TryLock"); code != FsCode::Ok) return {code};
        return real_.TryLock(dir);
    }
    std::uint32_t EffectiveUser() const override { return real_.EffectiveUser(); }

  private:
    FsCode Before(const char* call) { return hook_ ? hook_(call) : FsCode::Ok; }

    FileSystem& real_;
    std::function<FsCode(const char*)> hook_;
};

}  // namespace varnelo::test
