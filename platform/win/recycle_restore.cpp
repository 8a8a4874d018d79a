#include "platform/win/recycle_restore.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/file_system.h"
#include "platform/win/recycle_bin_layout.h"
#include "platform/win/wide_text.h"
#include "platform/win/windows_file_system.h"

namespace varnelo {

namespace {

// "X:\" and the names below it, for an original path "X:\a\b" with no empty, "." or ".."
// component; the file system refuses the other names no entry can have.
struct Original {
    std::string drive;
    std::vector<std::string> names;
};

std::optional<Original> SplitOriginal(std::string_view path) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (path.size() < 4 || !letter(path[0]) || path[1] != ':' || path[2] != '\\')
        return std::nullopt;
    Original original{.drive = std::string(path.substr(0, 3)), .names = {}};
    for (std::size_t start = 3; start <= path.size();) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") return std::nullopt;
        original.names.emplace_back(name);
        start = end + 1;
    }
    return original;
}

// What Windows says of the last error, in the user's language.
std::string LastErrorText() {
    const DWORD error = GetLastError();
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length != 0 ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    if (message.empty()) return "错误代码 " + std::to_string(error);
    return Narrow(message);
}

RestoreOutcome Outcome(RestoreResult result, std::string_view message) {
    return {.result = result, .message = std::string(message)};
}

// A failure of the call just made, with the system's reason.
RestoreOutcome Failed(std::string_view what) {
    return Outcome(RestoreResult::Failed, std::string(what) + LastErrorText());
}

}  // namespace

RestoreOutcome RestoreItem(const std::vector<TrashDirRef>& trashDirs, const RestoreTarget& target) {
    const std::optional<StoreLocation> where =
        LocateEntry(kRecycleBinLayout, trashDirs, target.storePath);
    if (!where) return Outcome(RestoreResult::Failed, kRestoreNotInTrashText);
    const TrashDirRef& trashDir = trashDirs[where->trashDir];
    if (target.originalPath.empty())
        return Outcome(RestoreResult::UnknownOrigin, kRestoreUnknownOriginText);
    const std::optional<Original> original = SplitOriginal(target.originalPath);
    if (!original) return Outcome(RestoreResult::UnusableOrigin, kRestoreUnusableOriginText);
    const std::string& name = where->name;
    const std::string recordName = kRecycleBinLayout.recordName(name);
    const std::string& leaf = original->names.back();
    const std::size_t parentCount = original->names.size() - 1;

    WindowsFileSystem fs;
    FsResult<DirHandle> opened = fs.OpenDirectory(trashDir.path);
    if (!opened.ok()) return Failed(kRestoreTrashNotOpenedText);
    const ScopedDir bin(fs, opened.value());
    FsResult<EntryStatus> self = fs.StatDirectory(bin.get());
    FsResult<EntryStatus> entry = fs.StatEntry(bin.get(), name);
    FsResult<EntryStatus> record = fs.StatEntry(bin.get(), recordName);
    if (!self.ok() || self.value().id != trashDir.id || !entry.ok() ||
        StampOf(entry.value()) != target.listed || !record.ok() ||
        record.value().kind != EntryKind::File)
        return Outcome(RestoreResult::Changed, kRestoreChangedText);

    // The deepest folder of the original location that exists, reached by path as the user
    // reaches it; the missing ones below it are made and opened by handle.
    std::size_t existing = parentCount;
    FsResult<DirHandle> base = FsCode::NotFound;
    for (;;) {
        std::string path = original->drive;
        for (std::size_t i = 0; i < existing; ++i)
            path += (i == 0 ? "" : "\\") + original->names[i];
        base = fs.OpenDirectory(path);
        if (base.ok()) break;
        if (base.code() == FsCode::NotDirectory)
            return Outcome(RestoreResult::Failed, kRestoreParentNotAFolderText);
        if (base.code() != FsCode::NotFound || existing == 0)
            return Failed(kRestoreOriginNotLookedAtText);
        --existing;
    }
    // chain[k] is held open inside chain[k - 1]; madeHere[k] when this restore made it.
    std::vector<ScopedDir> chain;
    std::vector<bool> madeHere;
    chain.emplace_back(fs, base.value());
    madeHere.push_back(false);
    // Folders made for a move that then fails go again, each closed before it is removed.
    const auto undone = [&](RestoreOutcome outcome) {
        while (chain.size() > 1) {
            const bool made = madeHere.back();
            const std::string& folder = original->names[existing + chain.size() - 2];
            chain.pop_back();
            madeHere.pop_back();
            if (made) (void)fs.RemoveEmptyDirectory(chain.back().get(), folder);
        }
        return outcome;
    };
    if (existing == parentCount) {
        // Anything there, a link that leads nowhere included, occupies the place.
        FsResult<EntryStatus> there = fs.StatEntry(chain.back().get(), leaf);
        if (there.ok()) return Outcome(RestoreResult::Occupied, kRestoreOccupiedText);
        if (there.code() != FsCode::NotFound) return Failed(kRestoreOriginNotLookedAtText);
    }
    // Another volume would need a copy; refused before any folder is made for it.
    FsResult<EntryStatus> volume = fs.StatDirectory(chain.back().get());
    if (!volume.ok()) return Failed(kRestoreOriginNotLookedAtText);
    if (volume.value().id.device != entry.value().id.device)
        return Outcome(RestoreResult::CrossDevice, kRestoreCrossDeviceText);

    for (std::size_t i = existing; i < parentCount; ++i) {
        const std::string& folder = original->names[i];
        const FsStatus made = fs.MakeDirectory(chain.back().get(), folder);
        if (!made.ok() && made.code != FsCode::Exists)
            return undone(Failed(kRestoreFoldersNotMadeText));
        FsResult<DirHandle> child = fs.OpenChildDirectory(chain.back().get(), folder);
        if (child.code() == FsCode::NotDirectory)
            return undone(Outcome(RestoreResult::Failed, kRestoreParentNotAFolderText));
        if (!child.ok()) return undone(Failed(kRestoreFoldersNotMadeText));
        chain.emplace_back(fs, child.value());
        madeHere.push_back(made.ok());
    }

    const FsStatus moved = fs.MoveEntry(bin.get(), name, chain.back().get(), leaf);
    if (moved.code == FsCode::Exists)
        return undone(Outcome(RestoreResult::Occupied, kRestoreOccupiedText));
    if (moved.code == FsCode::NotFound)
        return undone(Outcome(RestoreResult::Changed, kRestoreChangedText));
    if (!moved.ok()) return undone(Failed(kRestoreNotMovedText));

    // Only now that the item is back: a failed move keeps the record that restores it.
    const FsStatus dropped = fs.RemoveFile(bin.get(), recordName);
    if (!dropped.ok() && dropped.code != FsCode::NotFound)
        return Outcome(RestoreResult::RestoredRecordKept,
                       std::string(kRestoreRecordKeptText) + LastErrorText());
    return Outcome(RestoreResult::Restored, {});
}

}  // namespace varnelo
