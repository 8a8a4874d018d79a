// Times listing and totalling a Recycle Bin folder beside a plain enumerate-and-read of the
// same files (and of the records alone), totalling it over plain rows and over the window's
// own list, and clearing the older half of it beside a plain delete of the same pairs. Prints
// figures; a missed target is reported, not failed. The window's list needs a display.
//   varnelo_bench_win --sid                              the SID whose folder is used
//   varnelo_bench_win --volume DIR [--runs R] list       DIR\$Recycle.Bin\<SID>
//   varnelo_bench_win --volume DIR clear                 the older half, as the window does
//   varnelo_bench_win --volume DIR plain-delete          the same half, file by file
// Clearing destroys the store: scripts/bench-windows.sh makes it anew on the host for each
// (under Wine, making a file in a folder of n files takes time in proportion to n).

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/clear_session.h"
#include "core/handlers.h"
#include "core/old_items_scan.h"
#include "core/plain_rows.h"
#include "core/progress.h"
#include "platform/win/locale_text.h"
#include "platform/win/recycle_bin.h"
#include "platform/win/recycle_bin_layout.h"
#include "platform/win/wide_text.h"
#include "platform/win/windows_file_system.h"
#include "ui/win32/trash_list_view.h"

namespace varnelo::bench {

namespace {

// Listing must take less than this many times reading all files plainly.
constexpr double kTargetRatio = 1.5;

// Served as the window's progress dialog serves the window during a walk: the longest time
// the window went without being served, the walk's end included.
class ServiceGaps final : public Progress {
  public:
    bool Continue(std::size_t, std::size_t) override {
        const ProgressPacing::Clock::time_point now = ProgressPacing::Clock::now();
        if (pacing_.Next(now) != ProgressPacing::Turn::Work) Served(now);
        return true;
    }
    double LongestMilliseconds() {
        Served(ProgressPacing::Clock::now());
        return std::chrono::duration<double, std::milli>(longest_).count();
    }

  private:
    void Served(ProgressPacing::Clock::time_point now) {
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    ProgressPacing::Clock::time_point last_ = ProgressPacing::Clock::now();
    ProgressPacing pacing_{last_};
    ProgressPacing::Clock::duration longest_{};
};

double Seconds() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The plain way: list the folder, then open and read every file of it ($R folders are only
// opened). With records only, the least any reader must do.
std::size_t PlainEnumerateAndRead(const std::wstring& folder, bool recordsOnly) {
    std::size_t opened = 0;
    std::vector<char> buffer(1 << 16);
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        if (data.cFileName[0] != L'$' || (recordsOnly && data.cFileName[1] != L'I')) continue;
        const HANDLE file =
            CreateFileW((folder + L"\\" + data.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        ++opened;
        DWORD length = 0;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &length, nullptr);
        CloseHandle(file);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return opened;
}

// A whole minute near the middle, which makes about the older half of the items old: the
// Date Deleted texts the walk reads give minutes only (and the window's cutoffs are days).
Moment MiddleCutoff(const TrashContents& contents) {
    std::vector<Moment> times;
    for (const TrashItem& item : contents.items)
        if (item.deletedAt) times.push_back(*item.deletedAt);
    std::sort(times.begin(), times.end());
    return times.empty() ? Moment{}
                         : std::chrono::floor<std::chrono::minutes>(times[times.size() / 2]);
}

// The plain way to remove the same pairs: each $I read for its date, then the $R and the
// $I deleted by path, with no check of anything.
std::size_t PlainDelete(const std::wstring& folder, const TrashContents& contents, Moment cutoff) {
    std::size_t removed = 0;
    for (const TrashItem& item : contents.items) {
        if (!item.deletedAt || !(*item.deletedAt < cutoff)) continue;
        const std::wstring entry = folder + L"\\" + Widen(item.entryName);
        const std::wstring record = folder + L"\\$I" + Widen(item.entryName).substr(2);
        char buffer[1024];
        DWORD length = 0;
        const HANDLE file = CreateFileW(record.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ReadFile(file, buffer, sizeof buffer, &length, nullptr);
            CloseHandle(file);
        }
        const bool gone = item.isDirectory ? RemoveDirectoryW(entry.c_str()) != 0
                                           : DeleteFileW(entry.c_str()) != 0;
        if (gone && DeleteFileW(record.c_str())) ++removed;
    }
    return removed;
}

// The main window's place for the list, hidden: it passes the list its notices as the main
// window does, and the list is as large as it first shows.
class ListHost final : public Wnd {
  public:
    ListHost() {
        CreateWnd({.className = L"VarneloBenchListHost", .style = WS_OVERLAPPEDWINDOW});
        list.Create(hwnd());
        SetWindowPos(list.hwnd(), nullptr, 0, 0, 760, 420, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    TrashListView list;
};

template <class Work>
double Best(int runs, Work work) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const double start = Seconds();
        work();
        best = std::min(best, Seconds() - start);
    }
    return best;
}

int Run(int argc, char** argv) {
    Unwatched unwatched;
    const std::string sid = DefaultRecycleRoots().userSid;
    std::string volume;
    std::string_view measure;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--sid") {
            std::printf("%s\n", sid.c_str());
            return 0;
        }
        if (flag == "--volume" && i + 1 < argc)
            volume = argv[++i];
        else if (flag == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            measure = flag;
    }
    if (volume.empty() || (measure != "list" && measure != "clear" && measure != "plain-delete")) {
        std::fprintf(stderr,
                     "usage: varnelo_bench_win --sid | --volume DIR [--runs R] "
                     "list|clear|plain-delete\n");
        return 2;
    }
    const std::wstring folder = Widen(volume) + L"\\$Recycle.Bin\\" + Widen(sid);
    const RecycleRoots roots{.volumeRoots = {volume}, .userSid = sid};

    if (measure == "clear") {
        TrashContents contents = ReadRecycleBin(roots, unwatched).value();
        const Moment cutoff = MiddleCutoff(contents);
        PlainRows rows(std::move(contents), DeletedTextFormat(), kPathSeparator);
        WindowsFileSystem fileSystem;
        ScanResult result;
        const double start = Seconds();
        ServiceGaps gaps;
        {
            ClearSession session(fileSystem, kRecycleBinLayout, rows.Contents().trashDirs);
            result = ScanOldItems(
                rows, cutoff, rows.Format(), [&] { return KillSelected(rows, session, cutoff); },
                gaps);
        }
        std::printf(
            "clear: %d of %d items removed in %.3f s (%d not removed); longest time the window "
            "would go unserved %.0f ms\n",
            result.matchCount, rows.ItemCount(), Seconds() - start, result.notRemovedCount,
            gaps.LongestMilliseconds());
        return 0;
    }
    if (measure == "plain-delete") {
        const TrashContents contents = ReadRecycleBin(roots, unwatched).value();
        const Moment cutoff = MiddleCutoff(contents);
        const double start = Seconds();
        const std::size_t removed = PlainDelete(folder, contents, cutoff);
        std::printf("plain delete: %zu pairs removed in %.3f s\n", removed, Seconds() - start);
        return 0;
    }

    std::size_t items = 0;
    std::size_t files = 0;
    const double list =
        Best(runs, [&] { items = ReadRecycleBin(roots, unwatched).value().items.size(); });
    PlainRows rows(ReadRecycleBin(roots, unwatched).value(), DeletedTextFormat(), kPathSeparator);
    std::int64_t totalKb = 0;
    const double total =
        Best(runs, [&] { totalKb = CountTotals(rows, GroupSeparator(), unwatched)->sizeKb; });
    const double all = Best(runs, [&] { files = PlainEnumerateAndRead(folder, false); });
    const double records = Best(runs, [&] { PlainEnumerateAndRead(folder, true); });
    PROCESS_MEMORY_COUNTERS memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    // Measured after the peak memory, which is the reader's alone. The walks select each row
    // of the window's list in turn.
    SetEnvironmentVariableW(L"VARNELO_VOLUME_ROOTS", Widen(volume).c_str());
    INITCOMMONCONTROLSEX controls{.dwSize = sizeof controls, .dwICC = ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    ListHost host;
    const double window = Best(runs, [&] { CountTotals(host.list, GroupSeparator(), unwatched); });
    const bool met = list < kTargetRatio * all && 2 * items == files;
    std::printf(
        "%zu items: list %.3f s, totals %.3f s (%lld KB), over the window's list %.3f s; "
        "reading all %zu files %.3f s "
        "(list %.2fx); the records alone %.3f s (list %.2fx); peak working set %.1f MB; "
        "target (list below %.1fx all files): %s\n",
        items, list, total, static_cast<long long>(totalKb), window, files, all, list / all,
        records, list / records, static_cast<double>(memory.PeakWorkingSetSize) / (1 << 20),
        kTargetRatio, met ? "met" : "missed");
    return 0;
}

}  // namespace

}  // namespace varnelo::bench

int main(int argc, char** argv) { return varnelo::bench::Run(argc, argv); }
