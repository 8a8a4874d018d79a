// Times, under Wine, what the program does with a Recycle Bin folder beside the least that
// any program must do with it: listing it beside reading its $I records alone; the window's
// walks (totals, 分析, 清除), which select each row of the list in turn, beside the same walks
// over plain rows plus drawing the window; clearing its older half, through core and through
// the window, beside a plain delete of the same pairs; and the longest time the window goes
// unserved during each walk. Prints one "= key value" line per figure for
// scripts/bench-windows.sh, which sets them side by side with their targets.
//   varnelo_bench_win --sid                                  the SID whose folder is used
//   varnelo_bench_win --volume DIR [--runs R] list           DIR\$Recycle.Bin\<SID>
//   varnelo_bench_win --volume DIR clear|clear-window|plain-delete
// Clearing destroys the store: the script copies it afresh for each.

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
#include "ui/win32/progress_dialog.h"
#include "ui/win32/trash_list_view.h"

namespace varnelo::bench {

namespace {

double Seconds() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Figure(const char* key, double value) { std::printf("= %s %.6f\n", key, value); }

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

// The longest the thread's messages went unserved while work ran, in seconds: a timer due as
// often as Windows allows (every 10 ms) notes the largest gap between its turns, the start and
// the end included.
double LongestUnserved(const std::function<void()>& work) {
    static double last = 0;
    static double longest = 0;
    last = Seconds();
    longest = 0;
    const auto turn = [](HWND, UINT, UINT_PTR, DWORD) {
        const double now = Seconds();
        longest = std::max(longest, now - last);
        last = now;
    };
    const UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, turn);
    work();
    turn(nullptr, 0, 0, 0);
    KillTimer(nullptr, timer);
    return longest;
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
// Date Deleted texts the walk reads give minutes only.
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

Day Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    using namespace std::chrono;
    return local_days{year{now.wYear} / month{now.wMonth} / day{now.wDay}};
}

// The main window's place for the list, shown: it passes the list its notices as the main
// window does, and the list is as large as it first shows. The list reads the store named by
// VARNELO_VOLUME_ROOTS.
class ListHost final : public Wnd {
  public:
    ListHost() {
        CreateWnd({.className = L"VarneloBenchListHost", .style = WS_OVERLAPPEDWINDOW});
        list.Create(hwnd());
        SetWindowPos(hwnd(), nullptr, 0, 0, 800, 480, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(list.hwnd(), nullptr, 0, 0, 760, 420, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
        Draw();
    }
    // Paints the window now, as the end of a walk does.
    void Draw() const {
        RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    TrashListView list;
};

// Every item old: the window's 分析 selects each row in turn.
const CutoffControls kAllOld{.byDate = false, .daysText = "30"};

// Totals and analysis over plain rows and over the window's list, with the progress the
// window's walks have, and the window drawn at the end of each.
void Walks(PlainRows rows, int runs) {
    ListHost host;
    const LocaleTexts texts{.deletedFormat = rows.Format(), .thousandsSeparator = GroupSeparator()};
    const auto totals = [&](TrashRows& walked, WalkView* view) {
        ProgressDialog progress(host.hwnd(), WorkKind::CountTotals, view);
        (void)CountTotals(walked, texts.thousandsSeparator, progress);
        host.Draw();
    };
    const auto analysis = [&](TrashRows& walked, WalkView* view) {
        ProgressDialog progress(host.hwnd(), WorkKind::Analyse, view);
        (void)AnalyseOldItems(walked, kAllOld, Today(), texts, progress);
        host.Draw();
    };
    // F5 on the list: reading the Recycle Bin as the window does, its progress in place.
    Figure("list.gap", LongestUnserved([&] { host.list.ReloadList(); }));
    Figure("totals.plain", Best(runs, [&] { totals(rows, nullptr); }));
    Figure("totals.window", Best(runs, [&] { totals(host.list, &host.list); }));
    Figure("totals.gap", LongestUnserved([&] { totals(host.list, &host.list); }));
    Figure("analysis.plain", Best(runs, [&] { analysis(rows, nullptr); }));
    Figure("analysis.window", Best(runs, [&] { analysis(host.list, &host.list); }));
    Figure("analysis.gap", LongestUnserved([&] { analysis(host.list, &host.list); }));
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
    if (volume.empty() || (measure != "list" && measure != "clear" && measure != "clear-window" &&
                           measure != "plain-delete")) {
        std::fprintf(stderr,
                     "usage: varnelo_bench_win --sid | --volume DIR [--runs R] "
                     "list|clear|clear-window|plain-delete\n");
        return 2;
    }
    const std::wstring folder = Widen(volume) + L"\\$Recycle.Bin\\" + Widen(sid);
    const RecycleRoots roots{.volumeRoots = {volume}, .userSid = sid};
    // For the window's list, which reads the Recycle Bin as the program does.
    SetEnvironmentVariableW(L"VARNELO_VOLUME_ROOTS", Widen(volume).c_str());
    INITCOMMONCONTROLSEX controls{.dwSize = sizeof controls, .dwICC = ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    if (measure == "list") {
        std::size_t items = 0;
        std::size_t files = 0;
        Figure("list",
               Best(runs, [&] { items = ReadRecycleBin(roots, unwatched).value().items.size(); }));
        Figure("records", Best(runs, [&] { PlainEnumerateAndRead(folder, true); }));
        Figure("all", Best(runs, [&] { files = PlainEnumerateAndRead(folder, false); }));
        PROCESS_MEMORY_COUNTERS memory{};
        GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
        Figure("memory", static_cast<double>(memory.PeakWorkingSetSize) / (1 << 20));
        Figure("items", static_cast<double>(items));
        if (2 * items != files) std::fprintf(stderr, "%zu items, but %zu files\n", items, files);
        Walks(PlainRows(ReadRecycleBin(roots, unwatched).value(), DeletedTextFormat(),
                        kPathSeparator),
              runs);
        return 0;
    }

    TrashContents contents = ReadRecycleBin(roots, unwatched).value();
    const Moment cutoff = MiddleCutoff(contents);
    if (measure == "plain-delete") {
        const double start = Seconds();
        const std::size_t removed = PlainDelete(folder, contents, cutoff);
        Figure("plain", Seconds() - start);
        Figure("plain.removed", static_cast<double>(removed));
        return 0;
    }
    ScanResult result;
    if (measure == "clear") {
        PlainRows rows(std::move(contents), DeletedTextFormat(), kPathSeparator);
        WindowsFileSystem fileSystem;
        const double start = Seconds();
        {
            ClearSession session(fileSystem, kRecycleBinLayout, rows.Contents().trashDirs);
            result = ScanOldItems(
                rows, cutoff, rows.Format(), [&] { return KillSelected(rows, session, cutoff); },
                unwatched);
        }
        Figure("clear.core", Seconds() - start);
    } else {
        // BtnDeleteClick's walk, its progress dialog included, without the report boxes.
        ListHost host;
        double seconds = 0;
        Figure("clear.gap", LongestUnserved([&] {
                   const double start = Seconds();
                   {
                       ProgressDialog progress(host.hwnd(), WorkKind::Clear, &host.list);
                       WindowsFileSystem fileSystem;
                       ClearSession session(fileSystem, kRecycleBinLayout, host.list.TrashDirs());
                       session.ServeDuringRemoval(progress);
                       result = ScanOldItems(
                           host.list, cutoff, host.list.Format(),
                           [&] { return KillSelected(host.list, session, cutoff); }, progress);
                   }
                   host.Draw();
                   seconds = Seconds() - start;
               }));
        Figure("clear.window", seconds);
    }
    const std::string through(measure == "clear" ? "clear.core" : "clear.window");
    Figure((through + ".removed").c_str(), result.matchCount);
    Figure((through + ".failed").c_str(),
           result.notRemovedCount + result.undatedCount + result.unsizedCount);
    return 0;
}

}  // namespace

}  // namespace varnelo::bench

int main(int argc, char** argv) { return varnelo::bench::Run(argc, argv); }
