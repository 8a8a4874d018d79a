#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/moment.h"
#include "core/trash_item.h"
#include "tests/platform/win/store_sandbox.h"

namespace varnelo::test {

// FILETIME ticks of a UTC date and time.
std::uint64_t FileTime(int y, unsigned mo, unsigned d, int h = 0, int mi = 0);

// This user's Recycle Bin folder on a volume that is a folder of a sandbox, filled as Windows
// fills it and read as the program's list reads it.
class RecycleStore {
  public:
    explicit RecycleStore(StoreSandbox& sandbox);

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path Entry(const std::wstring& id) const { return folder_ / (L"$R" + id); }
    std::filesystem::path Record(const std::wstring& id) const { return folder_ / (L"$I" + id); }

    // Writes the $I of $R<id> (version 2) with the original path and the deletion time.
    void WriteRecord(const std::wstring& id, const std::filesystem::path& original,
                     std::uint64_t deletedAt) const;

    // The list as the program reads it. Aborts unless every folder it names lies inside the
    // sandbox: what the tests then remove can be nothing else.
    TrashContents Read() const;

  private:
    StoreSandbox& sandbox_;
    std::filesystem::path folder_;
};

// The item of the list whose entry is $R<id>, if any.
const TrashItem* ItemOf(const TrashContents& contents, const std::wstring& id);

}  // namespace varnelo::test
