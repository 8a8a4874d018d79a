#include "platform/posix/trash_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <span>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "core/clear_session.h"
#include "core/directory_sizes.h"
#include "core/natural_order.h"
#include "core/progress.h"
#include "core/trash_info.h"
#include "core/trash_layout.h"
#include "platform/posix/entry_stat.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/tree_size.h"
#include "platform/posix/unique_fd.h"

namespace varnelo {

namespace {

// Debug lines only when asked for (QT_LOGGING_RULES=varnelo.trash.debug=true).
Q_LOGGING_CATEGORY(lcTrash, "varnelo.trash", QtInfoMsg)

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// The mount table and the directorysizes cache of a large trash run to megabytes.
constexpr std::size_t kMaxTableFile = std::size_t{64} << 20;

QString Printable(std::string_view path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

std::string JoinPath(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (out.empty() || out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

// "." and ".." and repeated slashes resolved by text alone; the result never climbs
// above "/".
std::string NormalisedAbsolute(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        std::size_t end = i;
        while (end < path.size() && path[end] != '/') ++end;
        const std::string_view part = path.substr(i, end - i);
        i = end;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            const std::size_t slash = out.rfind('/');
            out.resize(slash == std::string::npos ? 0 : slash);
            continue;
        }
        out.push_back('/');
        out.append(part);
    }
    return out.empty() ? std::string("/") : out;
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return {};
}

// Reads small files relative to a directory descriptor into storage that is reused, so
// that reading thousands of them allocates almost nothing.
class SmallFileReader {
  public:
    enum class End {
        AtZero,       // read until read() gives 0: right for every kind of file
        AtShortRead,  // a regular file on Linux ends where a read comes back short; saves one
                      // system call per file, which counts for a trash of 100,000 items
    };

    // The content, or nullopt when the file cannot be opened or read, or is too large.
    // When st is given, the file's stat is stored there and only regular files are read.
    // O_NONBLOCK keeps a FIFO planted in place of the file from hanging the list.
    std::optional<std::string_view> Read(int dirFd, const char* name, End end, std::size_t limit,
                                         struct stat* st = nullptr) {
        UniqueFd fd(openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (!fd) return std::nullopt;
        if (st != nullptr && (fstat(fd.get(), st) != 0 || !S_ISREG(st->st_mode)))
            return std::nullopt;
        // One byte more than the limit tells a file that is too large, and no more is read:
        // a sparse file of gigabytes costs no more than a real one.
        const std::size_t most = limit + 1;
        std::size_t length = 0;
        for (;;) {
            const std::size_t capacity = std::min(buffer_.size(), most);
            if (length == capacity) {
                if (length == most) return std::nullopt;
                buffer_.resize(std::min(std::max<std::size_t>(16384, buffer_.size() * 2), most));
                continue;
            }
            const std::size_t room = capacity - length;
            const ssize_t n = ::read(fd.get(), buffer_.data() + length, room);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::nullopt;
            length += static_cast<std::size_t>(n);
            if (n == 0 || (end == End::AtShortRead && static_cast<std::size_t>(n) < room)) {
                if (length > limit) return std::nullopt;
                return std::string_view(buffer_.data(), length);
            }
        }
    }

  private:
    std::string buffer_;
};

// The mount table's fields escape blanks, tabs, newlines and backslashes as \ooo.
std::string DecodeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const auto octal = [](char c) { return c >= '0' && c <= '7'; };
            if (octal(field[i + 1]) && octal(field[i + 2]) && octal(field[i + 3])) {
                out.push_back(static_cast<char>((field[i + 1] - '0') * 64 +
                                                (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// Kernel and runtime file systems that never hold a user's deleted files; looking into
// them costs time and, for autofs, would trigger mounts. Network file systems stay: a
// trash there is real, though looking may block while the server is away.
bool IsPseudoFileSystem(std::string_view type) {
    static constexpr std::string_view kPseudo[] = {
        "proc",       "sysfs",    "cgroup",    "cgroup2",     "devpts",          "devtmpfs",
        "mqueue",     "debugfs",  "tracefs",   "securityfs",  "pstore",          "bpf",
        "autofs",     "fusectl",  "configfs",  "binfmt_misc", "hugetlbfs",       "nsfs",
        "rpc_pipefs", "efivarfs", "selinuxfs", "squashfs",    "fuse.gvfsd-fuse", "fuse.portal",
        "nfsd",
    };
    return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
}

std::vector<std::string> MountedVolumeRoots() {
    std::vector<std::string> roots;
    SmallFileReader reader;
    UniqueFd proc(open("/proc/self", kDirFlags));
    // The kernel hands the table out in pieces: only a read of 0 ends it.
    const auto table =
        proc ? reader.Read(proc.get(), "mountinfo", SmallFileReader::End::AtZero, kMaxTableFile)
             : std::nullopt;
    if (!table) {
        qCDebug(lcTrash) << "no mount table; only the home trash is read";
        return roots;
    }
    std::string_view rest = *table;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // id parent major:minor root mount-point options [optional...] - type source super
        std::vector<std::string_view> fields;
        std::size_t i = 0;
        while (i < line.size()) {
            const std::size_t blank = std::min(line.find(' ', i), line.size());
            if (blank > i) fields.push_back(line.substr(i, blank - i));
            i = blank + 1;
        }
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || dash == fields.end() || dash + 1 == fields.end() ||
            dash - fields.begin() < 6)
            continue;
        if (IsPseudoFileSystem(*(dash + 1))) continue;
        std::string mountPoint = DecodeMountField(fields[4]);
        if (std::find(roots.begin(), roots.end(), mountPoint) == roots.end())
            roots.push_back(std::move(mountPoint));
    }
    return roots;
}

struct TrashDir {
    std::string path;
    std::string topdir;  // empty for the home trash
    FileId id;
};

FileId IdOf(const struct stat& st) {
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool Readable(const std::string& path) {
    if (access(path.c_str(), R_OK | X_OK) == 0) return true;
    qCDebug(lcTrash) << "skipping unreadable trash" << Printable(path);
    return false;
}

// lstat that tells "missing" (silently absent) from everything else.
bool LstatPresent(const std::string& path, struct stat& st) {
    if (lstat(path.c_str(), &st) == 0) return true;
    if (errno != ENOENT && errno != ENOTDIR)
        qCDebug(lcTrash) << "cannot look at" << Printable(path) << std::strerror(errno);
    return false;
}

bool OwnDirectory(const std::string& path, struct stat& st) {
    if (!LstatPresent(path, st)) return false;
    if (S_ISLNK(st.st_mode)) {
        qCDebug(lcTrash) << "skipping trash that is a symbolic link:" << Printable(path);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        qCDebug(lcTrash) << "skipping trash that is not a directory:" << Printable(path);
        return false;
    }
    if (st.st_uid != getuid()) {
        qCDebug(lcTrash) << "skipping trash owned by uid" << st.st_uid << ":" << Printable(path);
        return false;
    }
    return Readable(path);
}

std::vector<TrashDir> FindTrashDirs(const TrashRoots& roots) {
    std::vector<TrashDir> dirs;
    const auto add = [&dirs](std::string path, std::string topdir, const struct stat& st) {
        const FileId id = IdOf(st);
        for (const TrashDir& seen : dirs) {
            if (seen.id == id) return;
        }
        dirs.push_back(TrashDir{std::move(path), std::move(topdir), id});
    };

    struct stat st {};
    // Paths are made plain once, here: every later check compares them by their text.
    if (!roots.homeTrash.empty() && roots.homeTrash.front() == '/') {
        std::string home = NormalisedAbsolute(roots.homeTrash);
        // Followed on purpose: people move the home trash elsewhere and leave a link.
        if (stat(home.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                qCDebug(lcTrash) << "skipping home trash that is not a directory:"
                                 << Printable(home);
            else if (Readable(home))
                add(std::move(home), {}, st);
        } else if (errno != ENOENT) {
            qCDebug(lcTrash) << "cannot look at" << Printable(home) << std::strerror(errno);
        }
    }

    const std::string uid = std::to_string(getuid());
    for (const std::string& root : roots.volumeRoots) {
        if (root.empty() || root.front() != '/') continue;
        const std::string topdir = NormalisedAbsolute(root);
        const std::string shared = JoinPath(topdir, ".Trash");
        if (LstatPresent(shared, st)) {
            if (S_ISLNK(st.st_mode))
                qCDebug(lcTrash) << "skipping shared trash that is a symbolic link:"
                                 << Printable(shared);
            else if (!S_ISDIR(st.st_mode))
                qCDebug(lcTrash) << "skipping shared trash that is not a directory:"
                                 << Printable(shared);
            else if ((st.st_mode & S_ISVTX) == 0)
                qCDebug(lcTrash) << "skipping shared trash without the sticky bit:"
                                 << Printable(shared);
            else if (std::string own = JoinPath(shared, uid); OwnDirectory(own, st))
                add(std::move(own), topdir, st);
        }
        if (std::string own = JoinPath(topdir, ".Trash-" + uid); OwnDirectory(own, st))
            add(std::move(own), topdir, st);
    }
    return dirs;
}

// The tree below parentFd/name, provided it is a directory on `device`.
std::uint64_t CountTreeSize(int parentFd, const char* name, dev_t device) {
    UniqueFd fd(openat(parentFd, name, kDirFlags | O_NOFOLLOW));
    struct stat st {};
    if (!fd || fstat(fd.get(), &st) != 0 || st.st_dev != device) return 0;
    return TreeSize(std::move(fd));
}

// The names in a directory but "." and "..", read on a descriptor of their own so that
// dirFd stays open for looking at the entries.
std::vector<std::string> EntryNames(int dirFd) {
    std::vector<std::string> names;
    UniqueFd listing(openat(dirFd, ".", kDirFlags));
    DIR* dir = listing ? fdopendir(listing.get()) : nullptr;
    if (dir == nullptr) return names;
    listing.release();
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, closedir);
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        names.emplace_back(name);
    }
    return names;
}

// While the calling thread waits for other threads, it still asks the progress this often.
constexpr std::chrono::milliseconds kAskWhileWaiting{10};

// How far the threads reading the trash have come, and whether they are to stop. Only the
// calling thread asks the progress: it may serve a window, which is no other thread's to do.
class ReadWatch {
  public:
    ReadWatch(Progress& progress, std::size_t total) : progress_(progress), total_(total) {}

    // On the calling thread, between two entries: false once the progress has said stop.
    bool Ask() {
        if (!Stopped() && !progress_.Continue(done_.load(std::memory_order_relaxed), total_))
            stopped_.store(true, std::memory_order_relaxed);
        return !Stopped();
    }
    bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }
    void Finished() { done_.fetch_add(1, std::memory_order_relaxed); }

  private:
    Progress& progress_;
    const std::size_t total_;
    std::atomic<std::size_t> done_{0};
    std::atomic<bool> stopped_{false};
};

// What every entry of one trash directory is read against; shared read-only by the
// threads that read the entries.
struct EntryContext {
    const TrashDir& trash;
    std::size_t trashIndex;
    int filesFd;
    int infoFd;  // -1 without info/
    const std::unordered_map<std::string, DirectorySizeEntry>& cachedSizes;
    std::string filesPrefix;
};

// Appends the rows for the entries named, in the order named; an entry gone meanwhile
// gives none. Stops before the next entry once the watch says so; the calling thread
// (asking) is the one that asks it.
void ReadEntries(const EntryContext& context, std::span<const std::string> names,
                 std::vector<TrashItem>& items, ReadWatch& watch, bool asking) {
    SmallFileReader reader;
    std::string infoName;
    for (const std::string& name : names) {
        if (asking ? !watch.Ask() : watch.Stopped()) return;
        struct statx sx {};
        if (StatEntryAt(context.filesFd, name.c_str(), 0, sx) != 0) {  // gone meanwhile
            watch.Finished();
            continue;
        }

        TrashItem item;
        item.entryName = name;
        item.storePath.reserve(context.filesPrefix.size() + item.entryName.size());
        item.storePath.append(context.filesPrefix).append(item.entryName);
        item.isDirectory = S_ISDIR(sx.stx_mode);
        item.isSymlink = S_ISLNK(sx.stx_mode);
        item.modifiedSeconds = static_cast<std::int64_t>(sx.stx_mtime.tv_sec);
        item.stamp = StampOf(sx);
        item.trashDir = context.trashIndex;
        item.sizeBytes = item.isDirectory ? 0 : static_cast<std::uint64_t>(sx.stx_size);
        const auto device = static_cast<dev_t>(item.stamp.id.device);

        std::optional<std::string_view> infoText;
        struct stat infoSt {};
        if (context.infoFd >= 0) {
            infoName.assign(item.entryName).append(".trashinfo");
            // Only a folder needs the info's mtime, to match its cached size.
            infoText =
                reader.Read(context.infoFd, infoName.c_str(), SmallFileReader::End::AtShortRead,
                            kFreedesktopTrash.recordLimit, item.isDirectory ? &infoSt : nullptr);
        }
        const bool haveInfo = infoText.has_value();
        if (haveInfo) {
            TrashInfo info = ParseTrashInfo(*infoText);
            item.deletedAt = info.deletedAt;
            const std::string& topdir = context.trash.topdir;
            if (info.path && info.path->front() == '/')
                item.originalPath = NormalisedAbsolute(*info.path);
            else if (info.path && !topdir.empty())
                item.originalPath = NormalisedAbsolute(JoinPath(topdir, *info.path));
            // A relative Path in the home trash has nothing to be relative to.
        }

        if (item.isDirectory) {
            const auto& cachedSizes = context.cachedSizes;
            const auto cached = haveInfo ? cachedSizes.find(item.entryName) : cachedSizes.end();
            const std::int64_t infoSeconds = infoSt.st_mtim.tv_sec;
            const std::int64_t infoMillis = infoSeconds * 1000 + infoSt.st_mtim.tv_nsec / 1000000;
            if (cached != cachedSizes.end() &&
                DirectorySizeIsCurrent(cached->second, infoSeconds, infoMillis))
                item.sizeBytes = cached->second.sizeBytes;
            else
                item.sizeBytes = CountTreeSize(context.filesFd, name.c_str(), device);
        }
        items.push_back(std::move(item));
        watch.Finished();
    }
}

// Reading a large trash waits on a few system calls per entry; spread over the
// processors, the waits overlap. The rows keep the order of the names.
void ReadEntriesInParallel(const EntryContext& context, const std::vector<std::string>& names,
                           std::vector<TrashItem>& items, ReadWatch& watch) {
    // A small trash is read on the calling thread alone.
    constexpr std::size_t kLeastPerThread = 4096;
    constexpr std::size_t kMostThreads = 8;
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::clamp(names.size() / kLeastPerThread, std::size_t{1},
                                           std::min(processors, kMostThreads));
    const std::size_t share = (names.size() + threads - 1) / threads;
    const auto part = [&](std::size_t t) {
        const std::size_t begin = std::min(t * share, names.size());
        return std::span<const std::string>(names).subspan(begin,
                                                           std::min(share, names.size() - begin));
    };
    const auto readPart = [&context, &watch](std::span<const std::string> slice) {
        std::vector<TrashItem> partItems;
        partItems.reserve(slice.size());
        ReadEntries(context, slice, partItems, watch, false);
        return partItems;
    };
    std::vector<std::future<std::vector<TrashItem>>> others;
    for (std::size_t t = 1; t < threads; ++t)
        others.push_back(std::async(std::launch::async, readPart, part(t)));
    items.reserve(items.size() + names.size());
    ReadEntries(context, part(0), items, watch, true);
    for (std::future<std::vector<TrashItem>>& other : others) {
        while (other.wait_for(kAskWhileWaiting) != std::future_status::ready) watch.Ask();
        std::vector<TrashItem> partItems = other.get();
        items.insert(items.end(), std::make_move_iterator(partItems.begin()),
                     std::make_move_iterator(partItems.end()));
    }
}

// One trash directory, open and listed, ready for its entries to be read.
struct ListedTrashDir {
    UniqueFd dirFd;
    UniqueFd filesFd;
    UniqueFd infoFd;
    std::unordered_map<std::string, DirectorySizeEntry> cachedSizes;
    std::vector<std::string> names;
};

std::optional<ListedTrashDir> ListTrashDir(const TrashDir& trash) {
    ListedTrashDir listed;
    // The home trash may be a link (checked when found); a volume trash never is.
    listed.dirFd =
        UniqueFd(open(trash.path.c_str(), kDirFlags | (trash.topdir.empty() ? 0 : O_NOFOLLOW)));
    struct stat st {};
    if (!listed.dirFd || fstat(listed.dirFd.get(), &st) != 0 || IdOf(st) != trash.id) {
        qCDebug(lcTrash) << "trash changed since it was checked:" << Printable(trash.path);
        return std::nullopt;
    }
    listed.filesFd = UniqueFd(openat(listed.dirFd.get(), "files", kDirFlags | O_NOFOLLOW));
    if (!listed.filesFd) {
        if (errno != ENOENT)
            qCDebug(lcTrash) << "cannot open files/ of" << Printable(trash.path)
                             << std::strerror(errno);
        return std::nullopt;
    }
    listed.infoFd = UniqueFd(openat(listed.dirFd.get(), "info", kDirFlags | O_NOFOLLOW));

    SmallFileReader reader;
    if (const auto sizes = reader.Read(listed.dirFd.get(), "directorysizes",
                                       SmallFileReader::End::AtZero, kMaxTableFile)) {
        for (DirectorySizeEntry& entry : ParseDirectorySizes(*sizes)) {
            std::string key = entry.name;
            listed.cachedSizes.insert_or_assign(std::move(key), std::move(entry));
        }
    }
    listed.names = EntryNames(listed.filesFd.get());
    return listed;
}

}  // namespace

TrashRoots DefaultTrashRoots() {
    TrashRoots roots;
    std::string dataHome;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
        dataHome = xdg;
    else if (std::string home = HomeDirectory(); !home.empty())
        dataHome = JoinPath(home, ".local/share");
    if (!dataHome.empty())
        roots.homeTrash = dataHome.front() == '/' ? NormalisedAbsolute(JoinPath(dataHome, "Trash"))
                                                  : JoinPath(dataHome, "Trash");

    if (const char* list = std::getenv("VARNELO_VOLUME_ROOTS"); list != nullptr) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view part = rest.substr(0, colon);
            if (!part.empty()) roots.volumeRoots.emplace_back(part);
            rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
        }
    } else {
        roots.volumeRoots = MountedVolumeRoots();
    }
    return roots;
}

std::vector<TrashDirRef> UsableTrashDirs(const TrashRoots& roots) {
    std::vector<TrashDirRef> dirs;
    for (TrashDir& dir : FindTrashDirs(roots)) dirs.push_back({std::move(dir.path), dir.id});
    return dirs;
}

std::optional<TrashContents> ReadTrash(const TrashRoots& roots, Progress& progress) {
    std::vector<TrashDir> dirs = FindTrashDirs(roots);
    {
        // A clear that was killed may have left items in its claim folder: they go back
        // before the list is read, so that the list shows them.
        std::vector<TrashDirRef> refs;
        for (const TrashDir& dir : dirs) refs.push_back({dir.path, dir.id});
        PosixFileSystem fileSystem;
        ClearSession(fileSystem, kFreedesktopTrash, std::move(refs)).RecoverInterrupted();
    }
    // Every directory is listed first, so that the progress knows the total from the start.
    std::vector<std::optional<ListedTrashDir>> listed;
    std::size_t total = 0;
    for (const TrashDir& dir : dirs) {
        listed.push_back(ListTrashDir(dir));
        if (listed.back()) total += listed.back()->names.size();
    }
    ReadWatch watch(progress, total);
    std::vector<TrashItem> items;
    for (std::size_t i = 0; i < dirs.size() && !watch.Stopped(); ++i) {
        if (!listed[i]) continue;
        const EntryContext context{.trash = dirs[i],
                                   .trashIndex = i,
                                   .filesFd = listed[i]->filesFd.get(),
                                   .infoFd = listed[i]->infoFd ? listed[i]->infoFd.get() : -1,
                                   .cachedSizes = listed[i]->cachedSizes,
                                   .filesPrefix = JoinPath(dirs[i].path, "files/")};
        ReadEntriesInParallel(context, listed[i]->names, items, watch);
    }
    // Sorting a large trash takes a good part of a second: on a thread of its own, so that
    // the calling thread goes on asking. A stop meanwhile still gives nothing.
    if (!watch.Stopped()) {
        std::future<void> sorted =
            std::async(std::launch::async, [&items] { SortTrashItems(items, kPathSeparator); });
        while (sorted.wait_for(kAskWhileWaiting) != std::future_status::ready) watch.Ask();
        sorted.get();
    }
    if (watch.Stopped()) return std::nullopt;

    TrashContents contents;
    for (TrashDir& dir : dirs) contents.trashDirs.push_back({std::move(dir.path), dir.id});
    contents.items = std::move(items);
    return contents;
}

}  // namespace varnelo
