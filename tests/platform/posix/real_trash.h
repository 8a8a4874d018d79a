#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/clear_session.h"
#include "core/file_id.h"
#include "core/moment.h"
#include "core/progress.h"
#include "core/trash_info.h"
#include "platform/posix/entry_stat.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/trash_reader.h"
#include "tests/support/sandbox.h"

namespace varnelo::test {

// The whole trash, read with nobody watching.
inline TrashContents ReadWholeTrash(const TrashRoots& roots) {
    Unwatched unwatched;
    return *ReadTrash(roots, unwatched);
}

inline FileId IdOf(const std::filesystem::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return {};
    return {.device = st.st_dev, .inode = st.st_ino};
}

// The entry as a list reading it now would see it.
inline EntryStamp StampOf(const std::filesystem::path& path) {
    struct statx sx {};
    if (StatEntryAt(AT_FDCWD, path.c_str(), 0, sx) != 0) return {};
    return varnelo::StampOf(sx);
}

// The item <trash>/files/<name> as a list reading it now would show it, its record's date
// with it.
inline KillTarget ListedTarget(const std::filesystem::path& trash, const std::string& name) {
    const std::filesystem::path path = trash / "files" / name;
    const std::filesystem::path info = trash / "info" / (name + ".trashinfo");
    std::optional<Moment> deletedAt;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(info)))
        deletedAt = ParseTrashInfo(Sandbox::ReadFile(info)).deletedAt;
    return {.storePath = path.string(), .listed = StampOf(path), .listedDeletedAt = deletedAt};
}

inline TrashDirRef DirRef(const std::filesystem::path& trash) {
    struct stat st {};
    if (stat(trash.c_str(), &st) != 0) return {trash.string(), {}};
    return {trash.string(), {.device = st.st_dev, .inode = st.st_ino}};
}

inline std::vector<std::string> Paths(const std::vector<TrashDirRef>& dirs) {
    std::vector<std::string> paths;
    for (const TrashDirRef& dir : dirs) paths.push_back(dir.path);
    return paths;
}

inline std::string TrashInfoText(const std::string& originalPath, const std::string& date) {
    return "[Trash Info]\nPath=" + originalPath + "\nDeletionDate=" + date + "\n";
}

// Every object below dir, links not followed: kind, mode and content or target. Equal
// listings mean nothing below dir changed.
inline std::map<std::string, std::string> Listing(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        lstat(it->path().c_str(), &st);
        std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_ino) + " ";
        if (S_ISLNK(st.st_mode))
            what += fs::read_symlink(it->path(), ec).string();
        else if (S_ISREG(st.st_mode))
            what += Sandbox::ReadFile(it->path());
        out[it->path().lexically_relative(dir).string()] = what;
    }
    return out;
}

inline int OpenDescriptors() {
    int count = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++count;
    return count;
}

// Removes <trash>/files/<name> with the identity it has now, after making sure the path
// lies inside the sandbox.
inline KillResult KillInSandbox(const Sandbox& sandbox, const std::filesystem::path& trash,
                                const std::string& name, Moment cutoff) {
    const std::filesystem::path path = trash / "files" / name;
    sandbox.RequireInside(path);
    PosixFileSystem fs;
    ClearSession session(fs, kFreedesktopTrash, {DirRef(trash)});
    return session.Kill(ListedTarget(trash, name), cutoff);
}

}  // namespace varnelo::test
