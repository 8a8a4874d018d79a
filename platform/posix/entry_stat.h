#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include "core/file_id.h"

namespace varnelo {

// statx of dirFd/name without following a link in the last component; with name "" and
// AT_EMPTY_PATH in flags, of dirFd itself. Where statx is missing (old kernels, some
// sandboxes) it is filled from fstatat, without a birth time. Returns 0 or -1 with errno.
int StatEntryAt(int dirFd, const char* name, int flags, struct statx& out);

FileId IdOf(const struct statx& sx);
EntryStamp StampOf(const struct statx& sx);

}  // namespace varnelo
