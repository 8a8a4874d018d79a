#include <windows.h>

#include "core/progress.h"
#include "platform/win/locale_text.h"
#include "platform/win/recycle_bin.h"
#include "platform/win/recycle_bin_layout.h"
#include "platform/win/shell_notice.h"
#include "platform/win/volume_space.h"
#include "platform/win/windows_file_system.h"
#include "ui/cli/purge_system.h"

namespace varnelo {

namespace {

class WindowsPurgeSystem final : public PurgeSystem {
  public:
    // Reading a bin puts back what a killed clear left in its claim folder.
    TrashContents ReadTrash() override {
        // Nobody watches a command's walks, and nobody stops them but by ending the process.
        Unwatched unwatched;
        return ReadRecycleBin(DefaultRecycleRoots(), unwatched).value();
    }
    FileSystem& Files() override { return files_; }
    const TrashLayout& Layout() const override { return kRecycleBinLayout; }
    char Separator() const override { return kPathSeparator; }
    LocaleTexts Texts() const override {
        return {.deletedFormat = DeletedTextFormat(), .thousandsSeparator = GroupSeparator()};
    }
    VolumeSpaceReader& Space() override { return space_; }
    // The bin's icon on the desktop and in Explorer follows.
    void Cleared() override { TellShellRecycleBinChanged(); }

  private:
    WindowsFileSystem files_;
    DiskFreeSpace space_;
};

}  // namespace

const std::string_view kTrashesReadText = "各固定驱动器上您的回收站";

std::unique_ptr<PurgeSystem> MakePurgeSystem() { return std::make_unique<WindowsPurgeSystem>(); }

Moment LocalNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    using namespace std::chrono;
    return local_days{year{now.wYear} / month{now.wMonth} / day{now.wDay}} + hours{now.wHour} +
           minutes{now.wMinute} + seconds{now.wSecond};
}

}  // namespace varnelo
