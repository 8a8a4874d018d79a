#include <QDateTime>

#include "core/progress.h"
#include "core/trash_layout.h"
#include "platform/posix/locale_text.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/trash_reader.h"
#include "platform/posix/volume_space.h"
#include "ui/cli/purge_system.h"

namespace varnelo {

namespace {

class PosixPurgeSystem final : public PurgeSystem {
  public:
    // Reading a trash directory puts back what a killed clear left in it.
    TrashContents ReadTrash() override {
        // Nobody watches a command's walks, and nobody stops them but by a signal.
        Unwatched unwatched;
        return varnelo::ReadTrash(DefaultTrashRoots(), unwatched).value();
    }
    FileSystem& Files() override { return files_; }
    const TrashLayout& Layout() const override { return kFreedesktopTrash; }
    char Separator() const override { return kPathSeparator; }
    LocaleTexts Texts() const override {
        return {.deletedFormat = DeletedTextFormat(), .thousandsSeparator = GroupSeparator()};
    }
    VolumeSpaceReader& Space() override { return space_; }
    void Cleared() override {}

  private:
    PosixFileSystem files_;
    StatvfsVolumeSpace space_;
};

}  // namespace

const std::string_view kTrashesReadText = "主目录的回收站和各卷上的回收站";

std::unique_ptr<PurgeSystem> MakePurgeSystem() { return std::make_unique<PosixPurgeSystem>(); }

Moment LocalNow() { return ToMoment(QDateTime::currentDateTime()); }

}  // namespace varnelo
