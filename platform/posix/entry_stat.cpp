#include "platform/posix/entry_stat.h"

#include <sys/sysmacros.h>

#include <cerrno>

namespace varnelo {

namespace {

constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_SIZE |
                             STATX_MTIME | STATX_CTIME | STATX_BTIME;

statx_timestamp Timestamp(const struct timespec& t) {
    return {.tv_sec = t.tv_sec, .tv_nsec = static_cast<__u32>(t.tv_nsec), .__reserved = 0};
}

std::int64_t Nanoseconds(const statx_timestamp& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

int StatEntryAt(int dirFd, const char* name, int flags, struct statx& out) {
    flags |= AT_SYMLINK_NOFOLLOW;
    if (statx(dirFd, name, flags | AT_NO_AUTOMOUNT, kWanted, &out) == 0) return 0;
    if (errno != ENOSYS) return -1;
    struct stat st {};
    if (fstatat(dirFd, name, &st, flags) != 0) return -1;
    out = {};
    out.stx_mask = kWanted & ~static_cast<unsigned>(STATX_BTIME);
    out.stx_mode = static_cast<__u16>(st.st_mode);
    out.stx_uid = st.st_uid;
    out.stx_ino = st.st_ino;
    out.stx_size = static_cast<__u64>(st.st_size);
    out.stx_mtime = Timestamp(st.st_mtim);
    out.stx_ctime = Timestamp(st.st_ctim);
    out.stx_dev_major = major(st.st_dev);
    out.stx_dev_minor = minor(st.st_dev);
    return 0;
}

FileId IdOf(const struct statx& sx) {
    return {.device = makedev(sx.stx_dev_major, sx.stx_dev_minor), .inode = sx.stx_ino};
}

EntryStamp StampOf(const struct statx& sx) {
    return {.id = IdOf(sx),
            .changeTimeNs = Nanoseconds(sx.stx_ctime),
            .birthTimeNs = (sx.stx_mask & STATX_BTIME) != 0 ? Nanoseconds(sx.stx_btime) : 0};
}

}  // namespace varnelo
