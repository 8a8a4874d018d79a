#include "tests/platform/win/recycle_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "core/progress.h"
#include "platform/win/recycle_bin.h"
#include "platform/win/wide_text.h"
#include "tests/support/recycle_records.h"

namespace varnelo::test {

namespace fs = std::filesystem;

std::uint64_t FileTime(int y, unsigned mo, unsigned d, int h, int mi) {
    using namespace std::chrono;
    const sys_seconds t = sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi};
    return static_cast<std::uint64_t>(t.time_since_epoch().count() + 11'644'473'600) * 10'000'000;
}

RecycleStore::RecycleStore(StoreSandbox& sandbox) : sandbox_(sandbox) {
    const std::string sid = DefaultRecycleRoots().userSid;
    EXPECT_TRUE(sid.starts_with("S-1-5-")) << sid;
    const fs::path volume = sandbox.root() / L"C";
    folder_ = volume / L"$Recycle.Bin" / Widen(sid);
    fs::create_directories(folder_);
    sandbox.UseVolumes({volume});
}

void RecycleStore::WriteRecord(const std::wstring& id, const fs::path& original,
                               std::uint64_t deletedAt) const {
    const std::wstring path = original.wstring();
    StoreSandbox::WriteFile(Record(id),
                            RecordVersion2(7, deletedAt, std::u16string(path.begin(), path.end())));
}

TrashContents RecycleStore::Read() const {
    Unwatched unwatched;
    TrashContents contents = ReadRecycleBin(DefaultRecycleRoots(), unwatched).value();
    for (const TrashDirRef& dir : contents.trashDirs) sandbox_.RequireInside(Widen(dir.path));
    for (const TrashItem& item : contents.items) sandbox_.RequireInside(Widen(item.storePath));
    return contents;
}

const TrashItem* ItemOf(const TrashContents& contents, const std::wstring& id) {
    const std::string name = Narrow(L"$R" + id);
    const auto it = std::find_if(contents.items.begin(), contents.items.end(),
                                 [&](const TrashItem& i) { return i.entryName == name; });
    return it == contents.items.end() ? nullptr : &*it;
}

}  // namespace varnelo::test
