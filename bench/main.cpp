// Times listing, totals, analysis and clearing of a synthetic trash, through the window,
// through core and as the varnelo-purge command, beside trash-cli and rm, in a temporary
// home of its own. Prints figures; targets missed are reported, not
// failed.

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/peers.h"
#include "bench/synthetic_trash.h"
#include "core/clear_session.h"
#include "core/errors.h"
#include "core/handlers.h"
#include "core/natural_order.h"
#include "core/old_items_scan.h"
#include "core/plain_rows.h"
#include "core/progress.h"
#include "core/purge_rules.h"
#include "core/size_text.h"
#include "platform/posix/locale_text.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/trash_reader.h"
#include "platform/posix/volume_space.h"
#include "ui/qt/main_window.h"
#include "ui/qt/progress_dialog.h"
#include "ui/qt/startup.h"
#include "ui/qt/trash_list_view.h"

namespace varnelo::bench {

namespace {

namespace fs = std::filesystem;

// The environment variable that carries the root to the memory probe; MemoryProbe returns 2 unless
// HOME begins with its value, so a probe started any other way never lists a real trash.
constexpr const char* kRootVariable = "VARNELO_BENCH_ROOT";

// ---------------------------------------------------------------- the private home

// A temporary root holding the home, the trash and a file outside it that links in the
// trash point at. Everything that could lead a reader or a remover to the real home or
// trash points in here before anything reads the environment.
class BenchHome {
  public:
    // Builds the whole tree and points HOME, every XDG directory and the volume roots at it before
    // returning, so nothing made after this object can find the real home.
    BenchHome() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/varnelo-bench-XXXXXX";
        // mkdtemp fills in the XXXXXX inside the string's own buffer, so pattern names the new
        // directory afterwards.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        // canonical resolves symlinks in the temporary path, so the lexical comparison in
        // RequireInside matches what the readers report under a linked /tmp.
        root_ = fs::canonical(pattern);
        fs::create_directories(Home() / ".local/share");
        fs::create_directories(root_ / "run");
        // owner_all is mode 0700.
        fs::permissions(root_ / "run", fs::perms::owner_all);
        fs::create_directories(root_ / "outside");
        // CheckCleared reads this line back after every clear; any other content counts as harm.
        std::ofstream(KeepTarget()) << "must survive every clear";

        // Every setenv overwrites, so no inherited value survives; the memory probe, started later
        // as a child, reads these same values.
        setenv(kRootVariable, root_.c_str(), 1);
        setenv("HOME", Home().c_str(), 1);
        setenv("XDG_DATA_HOME", (Home() / ".local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Home() / ".config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (Home() / ".cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
        // Left empty on purpose; MemoryProbe returns 2 when it is not empty.
        setenv("VARNELO_VOLUME_ROOTS", "", 1);
    }
    // The error_code form of remove_all keeps the destructor from throwing, also while an
    // exception unwinds through Main.
    ~BenchHome() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // One object owns the root; a copy would remove the same tree a second time.
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

    const fs::path& Root() const { return root_; }
    fs::path Home() const { return root_ / "home"; }
    fs::path Trash() const { return Home() / ".local/share/Trash"; }
    fs::path KeepTarget() const { return root_ / "outside/precious"; }

    // Ends the process unless path lies inside the root.
    void RequireInside(const fs::path& path) const {
        // Example with root /tmp/varnelo-bench-ab12: /tmp/varnelo-bench-ab12/home/x gives "home/x"
        // and passes, /tmp/other gives "../other" and the root itself gives "."; both of those
        // abort. An empty result means the two paths could not be related.
        const fs::path rel = fs::absolute(path).lexically_normal().lexically_relative(root_);
        if (rel.empty() || *rel.begin() == ".." || *rel.begin() == ".") {
            std::fprintf(stderr, "refusing to work outside %s: %s\n", root_.c_str(), path.c_str());
            // abort runs no destructors, so the tree is left in place to look at.
            std::abort();
        }
    }

    // The trash as the program will find it: the only trash directory, inside the root.
    void RequireOnlyOurTrash(const std::vector<TrashDirRef>& trashDirs) const {
        // The size test comes first, so front() is reached only with exactly one entry; the
        // comparison is done as paths, not as strings.
        if (trashDirs.size() != 1 || fs::path(trashDirs.front().path) != Trash()) {
            std::fprintf(stderr, "the program sees other trash directories; stopping\n");
            std::abort();
        }
        RequireInside(trashDirs.front().path);
    }

    // Guarded like every removal; the throwing form of remove_all lets a failure reach main's
    // handler.
    void RemoveTrash() const {
        RequireInside(Trash());
        fs::remove_all(Trash());
    }

  private:
    fs::path root_;
};

// ---------------------------------------------------------------- figures

using Clock = std::chrono::steady_clock;

// Wall seconds since the given point, on the steady clock, so changes to the system clock do not
// enter the figures.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Wall time, and the processor time beside it: on a shared machine the wall time also
// holds waiting for others, the processor time only the work.
struct Sample {
    double wall = 0;
    double cpu = 0;  // user + system
};

// User plus system time of the whole process, in seconds; tv_usec is in microseconds.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// For profiling one section alone: with VARNELO_BENCH_PERF_CONTROL=<control fifo>,<ack
// fifo> of "perf record -D -1 --control fifo:<control>,<ack>", perf records only the
// timed sections whose name holds VARNELO_BENCH_PERF_ONLY (all when it is unset).
class PerfControl {
  public:
    // Splits the value at the first comma: the part before it is the control fifo, the part after
    // it the ack fifo. Without a comma the whole value is the control fifo and no ack is awaited.
    PerfControl() {
        const char* fifos = std::getenv("VARNELO_BENCH_PERF_CONTROL");
        if (fifos == nullptr) return;
        const std::string both = fifos;
        const std::size_t comma = both.find(',');
        control_ = open(both.substr(0, comma).c_str(), O_WRONLY | O_CLOEXEC);
        if (comma != std::string::npos)
            ack_ = open(both.substr(comma + 1).c_str(), O_RDONLY | O_CLOEXEC);
        // Unset, only_ stays empty; find of an empty string returns 0, so Wants accepts every
        // section.
        if (const char* only = std::getenv("VARNELO_BENCH_PERF_ONLY")) only_ = only;
    }
    bool Wants(const char* section) const {
        // A control fifo that failed to open leaves control_ at -1, which turns profiling off
        // everywhere.
        return control_ >= 0 && std::string_view(section).find(only_) != std::string_view::npos;
    }
    void Send(const char* command) const {
        // Waits for perf's acknowledgement, when there is an ack fifo, so that recording has
        // switched before the timed work begins or after it ends.
        if (::write(control_, command, std::strlen(command)) < 0) return;
        char ack[16];
        if (ack_ >= 0 && ::read(ack_, ack, sizeof ack) < 0) return;
    }

  private:
    int control_ = -1;
    int ack_ = -1;
    std::string only_;
};

template <class F>
Sample Time(const char* section, F&& f) {
    // Static, so the fifos are opened once, on the first timed section, and shared by every later
    // call.
    static const PerfControl perf;
    const bool profiled = perf.Wants(section);
    if (profiled) perf.Send("enable\n");
    // Processor time is read before the clock starts and after it stops, so both figures bracket
    // exactly f.
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    f();
    const Sample sample{Seconds(start), CpuSeconds() - cpu};
    if (profiled) perf.Send("disable\n");
    return sample;
}

// The longest the event loop went unserved while f ran: a timer due every millisecond notes
// the largest gap between two of its turns, the start and the end included.
Sample LongestUnserved(const std::function<void()>& f) {
    // The timer fires only when the event loop runs, that is when f itself processes events; a
    // stretch of f that serves none shows as one long gap. The sample's cpu stays 0.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    auto last = Clock::now();
    double longest = 0;
    const auto turn = [&] {
        longest = std::max(longest, Seconds(last));
        last = Clock::now();
    };
    QObject::connect(&timer, &QTimer::timeout, turn);
    timer.start(1);
    f();
    // The closing turn measures from the last tick to the end of f. Example: if f blocks 80 ms
    // after its last processEvents, longest becomes about 0.08.
    turn();
    return {longest, 0};
}

// Takes the vector by value and sorts the copy. Example: {3, 1, 2, 4} sorts to 1, 2, 3, 4 and
// gives (2 + 3) / 2 = 2.5; an empty vector gives 0.
double MedianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Wall and processor times kept in two vectors of equal length, one pair per Add; Last needs at
// least one run.
struct Figure {
    std::vector<double> runs;  // wall seconds
    std::vector<double> cpu;
    void Add(Sample s) {
        runs.push_back(s.wall);
        cpu.push_back(s.cpu);
    }
    Sample Last() const { return {runs.back(), cpu.back()}; }
    double Median() const { return MedianOf(runs); }
    double CpuMedian() const { return MedianOf(cpu); }
    double Min() const { return runs.empty() ? 0 : *std::min_element(runs.begin(), runs.end()); }
    bool Empty() const { return runs.empty(); }
};

// The memory figures stay -1 until the probes write them; PrintSize reports memory only when
// memoryListedKb is above 0.
struct Results {
    int items = 0;
    BuiltTrash shape;
    Figure floor, coreFill, coreSum, coreScan, formFill, formSum, formShow, formSumShown, formScan,
        plainSum, plainScan, fillAndSum, trashList;
    Figure formClear, coreClear, purgeClear, rmClear, trashEmpty;
    Figure coreSelect, purgeSizeClear;  // the size limit: choosing, and clearing by it
    // The longest the window's event loop went unserved.
    Figure fillGap, totalsGap, analysisGap, clearGap;
    long memoryBaselineKb = -1, memoryReaderKb = -1, memoryBuiltKb = -1, memoryListedKb = -1,
         memoryRssKb = -1;
    std::vector<std::string> problems;  // correctness, not speed
    std::vector<std::string> notes;
};

// Reads lines such as "VmHWM:   12345 kB": the key must be followed straight away by ':', so a
// longer key with the same prefix does not match. atol skips the spaces and stops at " kB".
// Returns -1 when the key is missing.
long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t keyLength = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, keyLength, key) == 0 && line.size() > keyLength &&
            line[keyLength] == ':')
            return std::atol(line.c_str() + keyLength + 1);
    }
    return -1;
}

// ru_maxrss is in kilobytes on Linux, matching StatusKb.
long MaxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// ---------------------------------------------------------------- our own walks

// The least any list must do: read every .trashinfo once and look at every entry of
// files/ once.
std::size_t ReadFloor(const std::string& trash) {
    const int trashFd = open(trash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int filesFd = openat(trashFd, "files", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int infoFd = openat(trashFd, "info", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(trashFd);
    DIR* dir = fdopendir(filesFd);
    if (dir == nullptr || infoFd < 0) throw std::runtime_error("cannot open " + trash);
    std::size_t count = 0;
    std::string name;
    // Static, so the 64 KiB buffer is shared by every call and lives outside the stack.
    static char buffer[65536];
    while (const dirent* entry = readdir(dir)) {
        // Skips "." and "..".
        if (entry->d_name[0] == '.' &&
            (entry->d_name[1] == '\0' || (entry->d_name[1] == '.' && entry->d_name[2] == '\0')))
            continue;
        struct stat st {};
        // Like lstat, this does not follow links, so a link in the trash that points outside costs
        // only its own stat.
        fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW);
        name.assign(entry->d_name).append(".trashinfo");
        const int fd = openat(infoFd, name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            // Reads whole buffers until the first short read; a read of 0 at end of file or of -1
            // also ends the loop.
            while (::read(fd, buffer, sizeof buffer) == ssize_t(sizeof buffer)) {
            }
            ::close(fd);
        }
        ++count;
    }
    closedir(dir);
    ::close(infoFd);
    return count;
}

// What RefreshSum does, over any rows.
std::int64_t SumKb(TrashRows& rows) {
    std::int64_t total = 0;
    const int n = rows.ItemCount();
    for (int i = 0; i < n; ++i) {
        rows.SelectRow(i);
        total += ParseSizeText(rows.ItemSizeText(i));
    }
    return total;
}

// Folders first, then by display name, every entry once.
bool InListOrder(const std::vector<TrashItem>& items) {
    std::vector<std::string_view> paths;
    for (std::size_t i = 0; i < items.size(); ++i) {
        paths.push_back(items[i].storePath);
        if (i == 0) continue;
        const TrashItem& a = items[i - 1];
        const TrashItem& b = items[i];
        if (a.isDirectory != b.isDirectory) {
            if (!a.isDirectory) return false;
            continue;
        }
        if (NaturalLess(DisplayName(b, kPathSeparator), DisplayName(a, kPathSeparator)))
            return false;
    }
    // After sorting, any two equal store paths sit side by side, so adjacent_find finds every
    // duplicate.
    std::sort(paths.begin(), paths.end());
    return std::adjacent_find(paths.begin(), paths.end()) == paths.end();
}

std::size_t CountEntries(const fs::path& dir) {
    std::size_t n = 0;
    std::error_code ec;
    // Any error, such as a missing directory, ends the count; a directory that cannot be opened
    // counts as 0 entries.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

std::size_t CountLines(const fs::path& file) {
    std::ifstream in(file);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

// Everything written so far reaches the disk, so that a timed removal does not also pay
// for writing back what was just created.
void SyncTrash(const fs::path& trash) {
    const int fd = open(trash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // A failure to open only skips the flush; the figures then carry the writeback.
        syncfs(fd);
        ::close(fd);
    }
}

// What a size limit must keep for it to take the items the age rule takes: everything
// else, in bytes. Rounded up to whole KiB, as a command line writes it.
std::uint64_t KeptKib(const TrashContents& contents, Moment cutoff) {
    std::uint64_t bytes = 0;
    for (const TrashItem& item : contents.items)
        if (!item.deletedAt || *item.deletedAt >= cutoff) bytes += item.sizeBytes;
    return bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
}

// Example: -1234567 gives the digits "1234567" of length 7; a comma goes before index 1 (6 % 3 ==
// 0) and before index 4 (3 % 3 == 0), so the result is "-1,234,567".
std::string Count(long long n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// ---------------------------------------------------------------- one size

struct Options {
    // Each size gets a suite of its own, run in this order; PrintGrowth compares the first and the
    // last.
    std::vector<int> sizes = {10000, 100000};
    int runs = 3;
    bool peers = true;
    bool list = true;
    bool clear = true;
};

class Suite {
  public:
    // The cutoff is computed once per suite, in the body, where every member, cutoffControls_
    // included, is already initialised.
    Suite(const BenchHome& home, int items, const Options& options)
        : home_(home),
          runs_(options.runs),
          peers_(options.peers),
          list_(options.list),
          clear_(options.clear) {
        results_.items = items;
        shape_.items = items;
        cutoff_ = CalcCutoff(cutoffControls_, Today());
    }

    // The trash is built once here for the listing; every clearing step then builds its own. The
    // trash is removed at the end, so the next size starts from nothing.
    Results Run() {
        Fresh();
        // The shape is copied before any clear rebuilds built_, so the report shows the first
        // build.
        results_.shape = built_;
        if (list_) {
            Listing();
            Memory();
        }
        if (clear_) Clearing();
        home_.RemoveTrash();
        return results_;
    }

  private:
    void Problem(const std::string& what) { results_.problems.push_back(what); }

    void Expect(bool ok, const std::string& what) {
        if (!ok) Problem(what);
    }

    // The builder is given today's date and the outside file, which the built links point at. The
    // sync after it keeps the timed clears from also paying for writing back what was just
    // created.
    void Fresh() {
        home_.RemoveTrash();
        built_ = BuildTrash(home_.Trash().string(), shape_, Today(), home_.KeepTarget().string());
        SyncTrash(home_.Trash());
    }

    // Passes only when the match count and KB equal the old items that were built, nothing was
    // left unremoved, and no item was skipped for lacking a date or a size.
    void CheckScan(const ScanResult& r, const char* what) {
        Expect(r.matchCount == built_.oldCount && r.matchSizeKb == built_.oldKb &&
                   r.notRemovedCount == 0 && r.undatedCount + r.unsizedCount == 0,
               std::string(what) + ": matched " + Count(r.matchCount) + " items / " +
                   Count(r.matchSizeKb) + " KB, expected " + Count(built_.oldCount) + " / " +
                   Count(built_.oldKb) + " KB; not removed " + Count(r.notRemovedCount) +
                   ", skipped " + Count(r.undatedCount + r.unsizedCount));
    }

    void CheckCleared(const char* what, bool cacheUpdated) {
        // What must remain is the new items; files/ and info/ must each hold exactly that many
        // entries.
        const std::size_t left = std::size_t(built_.itemCount - built_.oldCount);
        const std::size_t files = CountEntries(home_.Trash() / "files");
        const std::size_t infos = CountEntries(home_.Trash() / "info");
        Expect(files == left && infos == left,
               std::string(what) + ": " + Count(long(files)) + " entries and " +
                   Count(long(infos)) + " .trashinfo files left, expected " + Count(long(left)));
        std::ifstream keep(home_.KeepTarget());
        std::string content;
        std::getline(keep, content);
        Expect(content == "must survive every clear",
               std::string(what) + ": the file outside the trash was harmed");
        // rm and trash-empty pass false: they do not update directorysizes, which should otherwise
        // hold one line per remaining folder.
        if (cacheUpdated) {
            const int left = built_.folderCount - built_.oldFolderCount;
            const std::size_t lines = CountLines(home_.Trash() / "directorysizes");
            Expect(lines == std::size_t(left), std::string(what) + ": directorysizes holds " +
                                                   Count(long(lines)) + " lines, expected " +
                                                   Count(left));
        }
    }

    void Listing() {
        // One untimed pass, so that every reader below finds the same warm caches.
        ReadFloor(home_.Trash());
        { TForm1 warm; }

        // Every run repeats the whole listing: floor, core, window, plain rows and the event-loop
        // gaps, then trash-list.
        for (int run = 0; run < runs_; ++run) {
            std::size_t seen = 0;
            results_.floor.Add(Time("floor", [&] { seen = ReadFloor(home_.Trash()); }));
            Expect(seen == std::size_t(built_.itemCount), "read floor: wrong entry count");

            // Held by pointer so that the rows are built inside the timed lambda and still used
            // after it.
            std::unique_ptr<PlainRows> rows;
            results_.coreFill.Add(Time("fill-core", [&] {
                rows = std::make_unique<PlainRows>(*ReadTrash(DefaultTrashRoots(), unwatched_),
                                                   DeletedTextFormat(), kPathSeparator);
            }));
            // Checked before anything further is done with what was read, so that only the trash
            // built here was listed.
            home_.RequireOnlyOurTrash(rows->Contents().trashDirs);
            // The size limit's choice: every dated item sorted by its deletion. It keeps at most
            // a KiB more than the new items, so it may leave a few small old ones.
            const PurgeRules byLimit{.maxTrashBytes = KeptKib(rows->Contents(), cutoff_) * 1024};
            PurgeSelection selection;
            results_.coreSelect.Add(Time("select-core", [&] {
                selection = SelectForPurge(rows->Contents(), byLimit, Now(), volumes_);
            }));
            // Every pick must be older than the cutoff, and the picks must cover at least nine
            // tenths of the old items. Example: 3,000 old items need at least 2,700 picks.
            Expect(std::all_of(selection.picks.begin(), selection.picks.end(),
                               [&](const PurgePick& pick) {
                                   return rows->Contents().items[pick.item].deletedAt < cutoff_;
                               }) &&
                       selection.picks.size() >= std::size_t(built_.oldCount) * 9 / 10,
                   "size limit: took " + Count(long(selection.picks.size())) +
                       " items, expected the old ones, " + Count(built_.oldCount));
            std::int64_t total = 0;
            results_.coreSum.Add(Time("sum-core", [&] { total = SumKb(*rows); }));
            Expect(rows->ItemCount() == built_.itemCount && total == built_.totalKb,
                   "core list: " + Count(rows->ItemCount()) + " items / " + Count(total) +
                       " KB, expected " + Count(built_.itemCount) + " / " + Count(built_.totalKb) +
                       " KB");
            Expect(InListOrder(rows->Contents().items), "core list: not in list order");
            // An empty callback stands where the clears below pass their removal.
            ScanResult scan;
            results_.coreScan.Add(Time("scan-core", [&] {
                scan = ScanOldItems(*rows, cutoff_, DeletedTextFormat(), {}, unwatched_);
            }));
            CheckScan(scan, "core analysis");

            std::unique_ptr<TForm1> form;
            // The window is created inside the timing; its construction reads the trash and fills
            // the list, which is why its view's trash directories are checked right after.
            results_.formFill.Add(Time("fill-window", [&] { form = std::make_unique<TForm1>(); }));
            TrashListView& view = *form->ShellListView1;
            home_.RequireOnlyOurTrash(view.TrashDirs());
            const Sample sum = Time("sum-window", [&] { form->RefreshSum(); });
            results_.formSum.Add(sum);
            // The total label must show the item count followed by 个.
            Expect(view.ItemCount() == built_.itemCount &&
                       form->lblTotal->text() ==
                           QString::number(built_.itemCount) + QString::fromUtf8("个"),
                   "window list: lblTotal shows " + form->lblTotal->text().toStdString());
            // Showing runs RefreshSum once more, now with a visible view, then paints.
            results_.formShow.Add(Time("show-window", [&] {
                // processEvents lets the show and its paint happen inside the timing.
                form->show();
                QCoreApplication::processEvents();
            }));
            const Sample sumShown = Time("sum-shown", [&] {
                form->RefreshSum();
                QCoreApplication::processEvents();
            });
            results_.formSumShown.Add(sumShown);
            // The same walks over plain rows, with the progress the window's walks have, and
            // the whole window drawn after them.
            results_.plainSum.Add(Time("sum-plain", [&] {
                {
                    // The inner braces end the progress before the window is drawn, so the drawing
                    // is not counted as part of the walk.
                    WindowProgress progress(form.get(), WorkKind::CountTotals);
                    (void)CountTotals(*rows, GroupSeparator(), progress);
                }
                form->update();
                QCoreApplication::processEvents();
            }));
            // 分析 up to its report: every row of the window's list, or of plain rows, looked at,
            // and the old ones selected in turn.
            const auto analyse = [&](TrashRows& walked, WalkView* shown) {
                std::optional<Analysis> analysis;
                {
                    WindowProgress progress(form.get(), WorkKind::Analyse,
                                            ProgressPacing::Clock::now, shown);
                    analysis = AnalyseOldItems(walked, cutoffControls_, Today(), texts_, progress);
                }
                if (shown == nullptr) form->update();
                QCoreApplication::processEvents();
                Expect(analysis && analysis->selectedSizeKb == built_.oldKb,
                       "analysis: " + Count(analysis ? analysis->selectedSizeKb : -1) +
                           " KB old, expected " + Count(built_.oldKb));
            };
            results_.formScan.Add(Time("scan-window", [&] { analyse(view, &view); }));
            results_.plainScan.Add(Time("scan-plain", [&] { analyse(*rows, nullptr); }));
            // The gap figures rerun the same work untimed; each is measured on its own.
            results_.totalsGap.Add(LongestUnserved([&] { form->RefreshSum(); }));
            results_.analysisGap.Add(LongestUnserved([&] { analyse(view, &view); }));
            results_.fillGap.Add(LongestUnserved([&] { view.ReloadList(); }));
            const Sample fill = results_.formFill.Last();
            // Example: fill 0.40 s with a hidden sum of 0.05 s and a shown sum of 0.07 s gives
            // 0.47 s.
            const Sample slower = sum.wall > sumShown.wall ? sum : sumShown;
            results_.fillAndSum.Add({fill.wall + slower.wall, fill.cpu + slower.cpu});
            // The window is gone before trash-list runs, so the peer does not share the machine
            // with it.
            form.reset();

            if (peers_) TrashList();
        }
    }

    // The command is looked up once for the whole program. When it is missing, peers_ turns off
    // for this suite, which also skips trash-empty in Clearing; the next suite notes it again.
    void TrashList() {
        static const auto command = ConfinedTrashList();
        if (!command) {
            Note("trash-list: trash-cli missing or of an unknown layout; not run");
            peers_ = false;
            return;
        }
        const ToolRun listed = RunTool(*command);
        // trash-list must exit with 0 and print one line per item.
        Expect(listed.status == 0 && listed.lines == std::size_t(built_.itemCount),
               "trash-list: status " + std::to_string(listed.status) + ", " +
                   Count(long(listed.lines)) + " lines " + listed.firstError);
        results_.trashList.Add({listed.seconds, listed.cpuSeconds});
    }

    // Adds each note once, however many runs repeat it.
    void Note(const std::string& what) {
        if (std::find(results_.notes.begin(), results_.notes.end(), what) == results_.notes.end())
            results_.notes.push_back(what);
    }

    // Each in a process of its own, so that nothing done before counts.
    void Memory() {
        // Runs this same executable found through /proc/self/exe; the old memory file is removed
        // first, so that only this size's probes fill it.
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        fs::remove(home_.Root() / "memory");
        for (const char* what : {"reader", "window"}) {
            const ToolRun probe = RunTool({self, "--memory-probe", what});
            Expect(probe.status == 0, std::string("memory probe failed: ") + probe.firstError);
        }
        std::ifstream in(home_.Root() / "memory");
        std::string key;
        // Reads key and number pairs until the first pair that does not parse; a key written twice
        // keeps its last value.
        for (long kb = 0; in >> key >> kb;) {
            if (key == "baseline") results_.memoryBaselineKb = kb;
            if (key == "reader") results_.memoryReaderKb = kb;
            if (key == "built") results_.memoryBuiltKb = kb;
            if (key == "shown") results_.memoryListedKb = kb;
            if (key == "resident") results_.memoryRssKb = kb;
        }
        // The window probe's "shown" line is the one the report needs.
        Expect(results_.memoryListedKb > 0, "memory probe wrote no figures");
    }

    void Clearing() {
        for (int run = 0; run < runs_; ++run) {
            // The order turns with each run, so that drift in the machine spreads evenly.
            const std::function<void()> steps[] = {
                [&] { ClearThroughWindow(); },
                [&] { ClearThroughCore(); },
                [&] { ClearWithPurge(); },
                [&] { ClearWithPurgeSizeLimit(); },
                [&] { ClearWithRm(); },
                [&] {
                    if (peers_) ClearWithTrashEmpty();
                },
            };
            const int n = int(std::size(steps));
            // Example with six steps: run 0 starts at the window clear, run 1 at steps[1], the
            // core clear, and ends with steps[0].
            for (int s = 0; s < n; ++s) steps[(s + run) % n]();
        }
    }

    void ClearThroughWindow() {
        Fresh();
        // Built before the timing, so the figure holds only the clear.
        auto form = std::make_unique<TForm1>();
        TrashListView& view = *form->ShellListView1;
        home_.RequireOnlyOurTrash(view.TrashDirs());
        PosixFileSystem fileSystem;
        ScanResult result;
        // BtnDeleteClick's walk, its progress dialog included, without the report boxes. The
        // window stays hidden, so that the figure compares with the core's and rm's.
        results_.formClear.Add(Time("clear-window", [&] {
            // The gap measurement runs inside the timing, so formClear also holds the
            // one-millisecond timer's turns; each run adds one clear gap.
            results_.clearGap.Add(LongestUnserved([&] {
                WindowProgress progress(form.get(), WorkKind::Clear, ProgressPacing::Clock::now,
                                        &view);
                // The session is made before the walk and serves the progress while removals run;
                // KillItem removes each old row through it.
                ClearSession session(fileSystem, kFreedesktopTrash, view.TrashDirs());
                session.ServeDuringRemoval(progress);
                result = ScanOldItems(
                    view, cutoff_, view.Model()->Format(),
                    [&] { return form->KillItem(session, cutoff_); }, progress);
            }));
        }));
        CheckScan(result, "window clear");
        CheckCleared("window clear", true);
    }

    void ClearThroughCore() {
        Fresh();
        // No window and no progress: the walk gets unwatched_, so the figure is the core work
        // alone.
        PlainRows rows(*ReadTrash(DefaultTrashRoots(), unwatched_), DeletedTextFormat(),
                       kPathSeparator);
        home_.RequireOnlyOurTrash(rows.Contents().trashDirs);
        PosixFileSystem fileSystem;
        ScanResult result;
        results_.coreClear.Add(Time("clear-core", [&] {
            // The session is created inside the timing here, unlike the window's.
            ClearSession session(fileSystem, kFreedesktopTrash, rows.Contents().trashDirs);
            result = ScanOldItems(
                rows, cutoff_, DeletedTextFormat(),
                [&] { return KillSelected(rows, session, cutoff_); }, unwatched_);
        }));
        CheckScan(result, "core clear");
        CheckCleared("core clear", true);
    }

    // The whole command as a timer starts it: reading every trash, clearing, the report.
    void ClearWithPurge() {
        Fresh();
        // The executable's path comes from VARNELO_PURGE_PATH, which the build defines; the tool
        // is started as a process, so the figure includes its start-up.
        const ToolRun purged = RunTool({VARNELO_PURGE_PATH, "--days", std::to_string(kCutoffDays)});
        // Exactly two report lines are expected on success.
        Expect(purged.status == 0 && purged.lines == 2,
               "varnelo-purge: status " + std::to_string(purged.status) + ", " +
                   Count(long(purged.lines)) + " report lines " + purged.firstError);
        results_.purgeClear.Add({purged.seconds, purged.cpuSeconds});
        CheckCleared("varnelo-purge", true);
    }

    // The same command with a size limit that takes about what the age rule takes: the items
    // deleted longest ago until the trash holds what the newer ones hold.
    void ClearWithPurgeSizeLimit() {
        Fresh();
        // Read in-process before the command runs, to learn how many items the same limit takes;
        // the command must then leave itemCount minus that many entries.
        const TrashContents contents = *ReadTrash(DefaultTrashRoots(), unwatched_);
        home_.RequireOnlyOurTrash(contents.trashDirs);
        const std::uint64_t keptKib = KeptKib(contents, cutoff_);
        const std::size_t taken =
            SelectForPurge(contents, {.maxTrashBytes = keptKib * 1024}, Now(), volumes_)
                .picks.size();
        const ToolRun purged =
            RunTool({VARNELO_PURGE_PATH, "--max-size", std::to_string(keptKib) + "K"});
        // With a size limit, the report has three lines.
        Expect(purged.status == 0 && purged.lines == 3,
               "varnelo-purge --max-size: status " + std::to_string(purged.status) + ", " +
                   Count(long(purged.lines)) + " report lines " + purged.firstError);
        results_.purgeSizeClear.Add({purged.seconds, purged.cpuSeconds});
        const std::size_t left = CountEntries(home_.Trash() / "files");
        Expect(left == std::size_t(built_.itemCount) - taken,
               "varnelo-purge --max-size: " + Count(long(left)) + " entries left, expected " +
                   Count(long(std::size_t(built_.itemCount) - taken)));
    }

    // The current local time, converted with ToMoment, as the size rule is given it.
    static Moment Now() { return ToMoment(QDateTime::currentDateTime()); }

    void ClearWithRm() {
        Fresh();
        const fs::path list = home_.Root() / "old-items";
        // Every path is checked before the list is even written; one outside the root aborts the
        // process.
        for (const std::string& path : built_.oldPaths) home_.RequireInside(path);
        // NUL-separated, so names with spaces or newlines reach rm whole.
        WriteNulList(list.string(), built_.oldPaths);
        const ToolRun removed = RunTool(RemoveListed(list.string()));
        Expect(removed.status == 0, "rm -rf: " + removed.firstError);
        results_.rmClear.Add({removed.seconds, removed.cpuSeconds});
        CheckCleared("rm -rf", false);
    }

    // Looked up once, like trash-list; when it is missing, the step returns before building a
    // trash.
    void ClearWithTrashEmpty() {
        static const auto command = ConfinedTrashEmpty(kCutoffDays);
        if (!command) {
            Note("trash-empty: trash-cli missing or of an unknown layout; not run");
            return;
        }
        Fresh();
        const ToolRun emptied = RunTool(*command);
        Expect(emptied.status == 0, "trash-empty: " + emptied.firstError);
        results_.trashEmpty.Add({emptied.seconds, emptied.cpuSeconds});
        CheckCleared("trash-empty", false);
    }

    // A reference: the BenchHome in Main must outlive every suite.
    const BenchHome& home_;
    const int runs_;
    // Not const, because TrashList turns it off when trash-list is missing.
    bool peers_;
    const bool list_;
    const bool clear_;
    TrashShape shape_;
    BuiltTrash built_;
    // Counts kCutoffDays back from today rather than using a date.
    const CutoffControls cutoffControls_{.byDate = false,
                                         .daysText = std::to_string(kCutoffDays)};
    const LocaleTexts texts_{.deletedFormat = DeletedTextFormat(),
                             .thousandsSeparator = GroupSeparator()};
    Moment cutoff_{};
    Unwatched unwatched_;
    StatvfsVolumeSpace volumes_;  // asked by no rule timed here
    Results results_;
};

// ---------------------------------------------------------------- the report

struct Line {
    std::string label;
    const Figure* figure;
    const Figure* peer = nullptr;
    std::string peerLabel = {};
    // Ratios are of medians, figure over peer.
    double limitRatio = 0;     // the target for figure / peer; 0: none
    bool lessThan = false;     // the target is "faster than", not "at most"
    double limitSeconds = 0;   // an absolute target; 0: none
    double limitCpuRatio = 0;  // the target for the processor times' ratio; 0: none
};

// Milliseconds with one decimal, padded to nine characters. Example: 0.1 s gives "    100.0".
std::string Ms(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%9.1f", seconds * 1000);
    return text;
}

// Positional fields: label, figure, peer, peer label, ratio target, lessThan, seconds target,
// processor-ratio target. Example: the second "analysis, TForm1" line asks for at most 0.2 of the
// window fill and at most 100 ms. The pointers point into r, and PrintGrowth relies on the same
// lines coming back in the same order for every Results.
std::vector<Line> LinesOf(const Results& r) {
    return {
        {"read floor", &r.floor},
        {"fill, TForm1", &r.formFill},
        {"RefreshSum, hidden", &r.formSum},
        {"show + paint (+RefreshSum)", &r.formShow},
        {"totals, plain rows + drawing", &r.plainSum},
        {"RefreshSum, shown", &r.formSumShown, &r.plainSum, "plain rows", 1.2},
        {"fill + RefreshSum, TForm1", &r.fillAndSum, &r.floor, "read floor", 1.5},
        {"fill + RefreshSum, TForm1", &r.fillAndSum, &r.trashList, "trash-list", 0.25},
        {"fill, core (ReadTrash+rows)", &r.coreFill, &r.floor, "read floor"},
        {"sum, core rows", &r.coreSum},
        {"trash-list", &r.trashList},
        {"ScanOldItems, core rows", &r.coreScan, &r.coreFill, "fill, core"},
        {"SelectForPurge --max-size", &r.coreSelect, &r.coreFill, "fill, core", 0.1},
        {"analysis, plain rows + drawing", &r.plainScan},
        {"analysis, TForm1", &r.formScan, &r.plainScan, "plain rows", 1.2},
        {"analysis, TForm1", &r.formScan, &r.formFill, "fill, TForm1", 0.2, false, 0.1},
        {"clear, core KillItem", &r.coreClear, &r.rmClear, "rm -rf", 1.1, false, 0, 1.2},
        {"clear, TForm1::KillItem", &r.formClear, &r.rmClear, "rm -rf", 1.1, false, 0, 1.2},
        {"clear, TForm1::KillItem", &r.formClear, &r.coreClear, "core KillItem", 1.2},
        {"clear, TForm1::KillItem", &r.formClear, &r.trashEmpty, "trash-empty", 1.0, true},
        {"varnelo-purge --days " + std::to_string(kCutoffDays), &r.purgeClear, &r.trashEmpty,
         "trash-empty"},
        {"varnelo-purge --days " + std::to_string(kCutoffDays), &r.purgeClear},
        {"varnelo-purge --max-size", &r.purgeSizeClear, &r.purgeClear, "purge --days"},
        {"rm -rf (old items + infos)", &r.rmClear},
        {"trash-empty " + std::to_string(kCutoffDays), &r.trashEmpty},
        {"longest unserved, F5 fill", &r.fillGap, nullptr, "", 0, false, 0.1},
        {"longest unserved, totals", &r.totalsGap, nullptr, "", 0, false, 0.1},
        {"longest unserved, analysis", &r.analysisGap, nullptr, "", 0, false, 0.1},
        {"longest unserved, clear", &r.clearGap, nullptr, "", 0, false, 0.1},
    };
}

// Prints one size's table. Verdicts are collected only at 100,000 items or more, for the summary
// Main prints last.
void PrintSize(const Results& r, std::vector<std::string>& verdicts) {
    const BuiltTrash& s = r.shape;
    std::printf("\n== %s items: %s folders, %s files in all, %s old (%s KB of %s KB)\n",
                Count(s.itemCount).c_str(), Count(s.folderCount).c_str(),
                Count(s.fileCount).c_str(), Count(s.oldCount).c_str(), Count(s.oldKb).c_str(),
                Count(s.totalKb).c_str());
    std::printf("%-30s %10s %10s %10s   %-16s %7s %7s  %s\n", "figure", "median ms", "min ms",
                "cpu ms", "compared with", "ratio", "cpu", "target");

    for (const Line& line : LinesOf(r)) {
        // A comparison with a tool that did not run would only repeat the figure.
        if (line.figure->Empty() || (line.peer != nullptr && line.peer->Empty())) continue;
        const double median = line.figure->Median();
        std::string compared, ratioText, cpuRatioText, target, cpuTarget, cpuVerdict;
        bool met = true;
        bool judged = false;
        // A peer median of 0 would divide by zero, so it leaves the line without a ratio.
        if (line.peer != nullptr && !line.peer->Empty() && line.peer->Median() > 0) {
            const double ratio = median / line.peer->Median();
            char text[32];
            std::snprintf(text, sizeof text, "x%.2f", ratio);
            compared = line.peerLabel;
            ratioText = text;
            if (line.peer->CpuMedian() > 0) {
                const double cpuRatio = line.figure->CpuMedian() / line.peer->CpuMedian();
                std::snprintf(text, sizeof text, "x%.2f", cpuRatio);
                cpuRatioText = text;
                if (line.limitCpuRatio > 0) {
                    const bool ok = cpuRatio <= line.limitCpuRatio;
                    std::snprintf(text, sizeof text, "cpu (goal <= x%.1f) %s", line.limitCpuRatio,
                                  ok ? "met" : "NOT MET");
                    cpuTarget = text;
                    cpuVerdict =
                        line.label + " cpu vs " + line.peerLabel + ": " + (ok ? "met" : "NOT MET");
                }
            }
            if (line.limitRatio > 0) {
                judged = true;
                // lessThan makes the target strict: x1.00 against trash-empty requires the window
                // to be faster, not merely as fast.
                const bool ok = line.lessThan ? ratio < line.limitRatio : ratio <= line.limitRatio;
                met = met && ok;
                std::snprintf(text, sizeof text, "%s%.2f", line.lessThan ? "<x" : "<=x",
                              line.limitRatio);
                target = text;
            }
        }
        if (line.limitSeconds > 0) {
            judged = true;
            met = met && median <= line.limitSeconds;
            target += (target.empty() ? "" : ", ") + std::string("<=") +
                      Ms(line.limitSeconds).substr(4) + " ms";
        }
        if (judged) {
            target += met ? "  met" : "  NOT MET";
            if (s.itemCount >= 100000)
                verdicts.push_back(line.label + " vs " +
                                   (compared.empty() ? std::string("limit") : compared) + ": " +
                                   (met ? "met" : "NOT MET"));
        }
        if (!cpuTarget.empty()) {
            target += (target.empty() ? "" : "; ") + cpuTarget;
            if (s.itemCount >= 100000) verdicts.push_back(cpuVerdict);
        }
        std::printf("%-30s %10s %10s %10s   %-16s %7s %7s  %s\n", line.label.c_str(),
                    Ms(median).c_str(), Ms(line.figure->Min()).c_str(),
                    Ms(line.figure->CpuMedian()).c_str(), compared.c_str(), ratioText.c_str(),
                    cpuRatioText.c_str(), target.c_str());
    }
    if (r.memoryListedKb > 0) {
        // 150 MB is 153,600 KB, compared with the window probe's peak after showing.
        const bool met = r.memoryListedKb <= 150 * 1024;
        std::printf("%-30s %7.1f MB peak (VmHWM)   target <=150 MB  %s\n", "memory, list on view",
                    r.memoryListedKb / 1024.0, met ? "met" : "NOT MET");
        std::printf(
            "%-30s %7.1f MB before listing, %.1f MB ReadTrash alone, %.1f MB once TForm1 "
            "is built, %.1f MB resident when shown\n",
            "  peaks along the way", r.memoryBaselineKb / 1024.0, r.memoryReaderKb / 1024.0,
            r.memoryBuiltKb / 1024.0, r.memoryRssKb / 1024.0);
        if (s.itemCount >= 100000)
            verdicts.push_back(std::string("peak memory: ") + (met ? "met" : "NOT MET"));
    }
    for (const std::string& note : r.notes) std::printf("note: %s\n", note.c_str());
    for (const std::string& problem : r.problems) std::printf("PROBLEM: %s\n", problem.c_str());
}

// Each figure at the first size and the last, and how much it grew.
void PrintGrowth(const Results& first, const Results& last) {
    // With a single size the first and last Results are the same, so nothing is printed.
    if (first.items == last.items) return;
    std::printf("\n== growth from %s to %s items (x%.1f)\n", Count(first.items).c_str(),
                Count(last.items).c_str(), double(last.items) / first.items);
    std::printf("%-30s %12s %12s %8s\n", "figure", "first ms", "last ms", "growth");
    const std::vector<Line> before = LinesOf(first);
    const std::vector<Line> after = LinesOf(last);
    for (std::size_t i = 0; i < before.size(); ++i) {
        // A figure compared with several others is listed once.
        if (i > 0 && before[i].label == before[i - 1].label) continue;
        if (before[i].figure->Empty() || after[i].figure->Empty()) continue;
        const double was = before[i].figure->Median();
        const double is = after[i].figure->Median();
        std::printf("%-30s %12s %12s %7.2fx\n", before[i].label.c_str(), Ms(was).c_str(),
                    Ms(is).c_str(), was > 0 ? is / was : 0.0);
    }
}

// ---------------------------------------------------------------- the memory probe

// Lists the trash the parent built, with the reader alone or the way the program starts,
// and appends the peaks to <root>/memory.
int MemoryProbe(int argc, char** argv) {
    // The probe trusts nothing it did not inherit: the root variable must be set, the volume roots
    // empty and HOME inside the root, or it returns 2 without reading anything.
    const char* root = std::getenv(kRootVariable);
    const char* home = std::getenv("HOME");
    const char* volumes = std::getenv("VARNELO_VOLUME_ROOTS");
    if (argc < 3 || root == nullptr || home == nullptr || volumes == nullptr || *volumes != '\0' ||
        std::string_view(home).find(root) != 0)
        return 2;
    // Opened for appending, since both probes write to the one file.
    std::ofstream out(fs::path(root) / "memory", std::ios::app);
    QApplication app(argc, argv);
    SetUpApplication();
    // The reader probe measures ReadTrash alone and returns 1 if it found no items.
    if (std::strcmp(argv[2], "reader") == 0) {
        Unwatched unwatched;
        const TrashContents contents = *ReadTrash(DefaultTrashRoots(), unwatched);
        out << "reader " << StatusKb("VmHWM") << '\n';
        return contents.items.empty() ? 1 : 0;
    }
    // The baseline is taken after the application is set up but before any listing.
    out << "baseline " << StatusKb("VmHWM") << '\n';
    TForm1 form;
    out << "built " << StatusKb("VmHWM") << '\n';
    form.show();
    QCoreApplication::processEvents();
    // Not ru_maxrss: Linux carries it over from the spawning process across exec.
    out << "shown " << StatusKb("VmHWM") << '\n';
    out << "resident " << StatusKb("VmRSS") << '\n';
    return 0;
}

// Returns nullopt for anything it does not know, for an option without its value, or for a size
// that is not a positive number.
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--items" && i + 1 < argc) {
            options.sizes.clear();
            std::string list = argv[++i];
            // Example: "1000,5000" gives 1000 and then 5000, and start ends at size + 1. A
            // trailing comma, as in "1000,", leaves an empty piece, whose atoi of 0 rejects the
            // whole command line.
            for (std::size_t start = 0; start <= list.size();) {
                const std::size_t comma = std::min(list.find(',', start), list.size());
                const int n = std::atoi(list.substr(start, comma - start).c_str());
                if (n <= 0) return std::nullopt;
                options.sizes.push_back(n);
                start = comma + 1;
            }
        } else if (arg == "--runs" && i + 1 < argc) {
            // A value that is not a number reads as 0 and becomes 1.
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--no-peers") {
            options.peers = false;
        } else if (arg == "--only" && i + 1 < argc) {
            const std::string what = argv[++i];
            if (what != "list" && what != "clear") return std::nullopt;
            // --only keeps exactly one of the two halves; given twice, the last one wins.
            options.list = what == "list";
            options.clear = what == "clear";
        } else {
            return std::nullopt;
        }
    }
    return options;
}

int Main(int argc, char** argv) {
    // Handled before BenchHome is made, so the probe uses the parent's root instead of making a
    // new one.
    if (argc > 1 && std::strcmp(argv[1], "--memory-probe") == 0) return MemoryProbe(argc, argv);
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: %s [--items N[,N...]] [--runs R] [--no-peers] [--only list|clear]\n"
                     "  default: --items 10000,100000 --runs 3\n",
                     argv[0]);
        return 2;
    }
    // The last argument 0 keeps a platform the user already chose.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    BenchHome home;  // before anything reads HOME or the XDG variables
    QApplication app(argc, argv);
    SetUpApplication();

    std::printf("varnelo_bench: trash in %s, %d runs each, cutoff %d days\n", home.Trash().c_str(),
                options->runs, kCutoffDays);
    std::vector<Results> all;
    for (const int items : options->sizes) {
        std::fprintf(stderr, "-- %d items...\n", items);
        // The sizes are never empty: the defaults have two, and --items rejects an empty list, so
        // front() and back() below are valid.
        all.push_back(Suite(home, items, *options).Run());
    }
    std::vector<std::string> verdicts;
    bool problems = false;
    for (const Results& r : all) {
        PrintSize(r, verdicts);
        problems = problems || !r.problems.empty();
    }
    PrintGrowth(all.front(), all.back());
    if (!verdicts.empty()) {
        std::printf("\ntargets at 100,000 items:\n");
        for (const std::string& v : verdicts) std::printf("  %s\n", v.c_str());
    }
    std::printf("peak memory of this process: %.1f MB\n", MaxRssKb() / 1024.0);
    // Missed targets are figures; a wrong count or harm outside the trash is a fault.
    return problems ? 1 : 0;
}

}  // namespace

}  // namespace varnelo::bench

int main(int argc, char** argv) {
    // An exception thrown in Main, such as a failed mkdtemp or a filesystem error, is printed and
    // gives 1; the unwinding first runs BenchHome's destructor, which removes the root.
    try {
        return varnelo::bench::Main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnelo_bench: %s\n", e.what());
        return 1;
    }
}
