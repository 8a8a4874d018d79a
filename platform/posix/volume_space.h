#pragma once

#include "core/purge_rules.h"

namespace varnelo {

// The space statvfs tells of the volume a trash directory lies on, where that directory is
// still the one listed: this user's free bytes (f_bavail) and the volume's size.
class StatvfsVolumeSpace final : public VolumeSpaceReader {
  public:
    std::optional<VolumeSpace> SpaceOf(const TrashDirRef& trashDir) override;
};

}  // namespace varnelo
