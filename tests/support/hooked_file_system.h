#pragma once

#include <functional>
#include <string>

#include "core/file_system.h"

namespace varnelo::test {

// Another file system's calls, each preceded by a hook that may act as another process
// would at that moment. The hook is given the call's name.
class HookedFileSystem final : public FileSystem {
  public:
    HookedFileSystem(FileSystem& real, std::function<void(const char* call)> hook)
        : real_(real), hook_(std::move(hook)) {}

    FsResult<DirHandle> OpenDirectory(const std::string& path) override {
        Before("OpenDirectory");
        return real_.OpenDirectory(path);
    }
    FsResult<DirHandle> OpenChildDirectory(DirHandle dir, const std::string& name) override {
        Before("OpenChildDirectory");
        return real_.OpenChildDirectory(dir, name);
    }
    FsResult<DirHandle> OpenParent(DirHandle dir) override {
        Before("OpenParent");
        return real_.OpenParent(dir);
    }
    void Close(DirHandle dir) override { real_.Close(dir); }
    FsResult<EntryStatus> StatDirectory(DirHandle dir) override {
        Before("StatDirectory");
        return real_.StatDirectory(dir);
    }
    FsResult<EntryStatus> StatEntry(DirHandle dir, const std::string& name) override {
        Before("StatEntry");
        return real_.StatEntry(dir, name);
    }
    FsResult<std::vector<std::string>> ListEntries(DirHandle dir) override {
        Before("ListEntries");
        return real_.ListEntries(dir);
    }
    FsStatus SetMode(DirHandle dir, std::uint32_t mode) override {
        Before("SetMode");
        return real_.SetMode(dir, mode);
    }
    FsStatus RemoveFile(DirHandle dir, const std::string& name) override {
        Before("RemoveFile");
        return real_.RemoveFile(dir, name);
    }
    FsStatus RemoveDirectory(DirHandle dir, const std::string& name) override {
        Before("RemoveDirectory");
        return real_.RemoveDirectory(dir, name);
    }
    FsResult<std::string> ReadSmallFile(DirHandle dir, const std::string& name,
                                        std::size_t limit) override {
        Before("ReadSmallFile");
        return real_.ReadSmallFile(dir, name, limit);
    }
    FsStatus ReplaceSmallFile(DirHandle dir, const std::string& name, std::string_view content,
                              DirHandle scratch) override {
        Before("ReplaceSmallFile");
        return real_.ReplaceSmallFile(dir, name, content, scratch);
    }
    FsStatus MakeDirectory(DirHandle dir, const std::string& name) override {
        Before("MakeDirectory");
        return real_.MakeDirectory(dir, name);
    }
    FsStatus MoveEntry(DirHandle from, const std::string& name, DirHandle to,
                       const std::string& newName) override {
        Before("MoveEntry");
        return real_.MoveEntry(from, name, to, newName);
    }
    FsStatus TryLock(DirHandle dir) override {
        Before("TryLock");
        return real_.TryLock(dir);
    }
    std::uint32_t EffectiveUser() const override { return real_.EffectiveUser(); }

  private:
    void Before(const char* call) {
        if (hook_) hook_(call);
    }

    FileSystem& real_;
    std::function<void(const char*)> hook_;
};

}  // namespace varnelo::test
