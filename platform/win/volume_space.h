#pragma once

#include "core/purge_rules.h"

namespace varnelo {

// The space GetDiskFreeSpaceExW tells of the volume a Recycle Bin folder lies on, where that
// folder is still the one listed: what this user may still write, and the volume's size.
class DiskFreeSpace final : public VolumeSpaceReader {
  public:
    std::optional<VolumeSpace> SpaceOf(const TrashDirRef& trashDir) override;
};

}  // namespace varnelo
