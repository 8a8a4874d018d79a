// Times listing a Recycle Bin folder beside a plain enumerate-and-read of the same files
// (and of the records alone). Prints figures; a missed target is reported, not failed.
//   varnelo_bench_win --sid                      prints the SID whose folder is listed
//   varnelo_bench_win --volume DIR [--runs R]    lists DIR\$Recycle.Bin\<SID>
// scripts/bench-windows.sh makes the folder on the host: under Wine, making a file in a
// folder of n files takes time in proportion to n.

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/recycle_bin.h"
#include "platform/win/wide_text.h"

namespace varnelo::bench {

namespace {

// Listing must take less than this many times reading all files plainly.
constexpr double kTargetRatio = 1.5;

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
    const std::string sid = DefaultRecycleRoots().userSid;
    std::string volume;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--sid") {
            std::printf("%s\n", sid.c_str());
            return 0;
        }
        if (flag == "--volume" && i + 1 < argc) volume = argv[++i];
        if (flag == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    }
    if (volume.empty()) {
        std::fprintf(stderr, "usage: varnelo_bench_win --sid | --volume DIR [--runs R]\n");
        return 2;
    }
    const std::wstring folder = Widen(volume) + L"\\$Recycle.Bin\\" + Widen(sid);
    const RecycleRoots roots{.volumeRoots = {volume}, .userSid = sid};

    std::size_t items = 0;
    std::size_t files = 0;
    const double list = Best(runs, [&] { items = ReadRecycleBin(roots).items.size(); });
    const double all = Best(runs, [&] { files = PlainEnumerateAndRead(folder, false); });
    const double records = Best(runs, [&] { PlainEnumerateAndRead(folder, true); });
    PROCESS_MEMORY_COUNTERS memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    const bool met = list < kTargetRatio * all && 2 * items == files;
    std::printf(
        "%zu items: list %.3f s; reading all %zu files %.3f s (list %.2fx); the records alone "
        "%.3f s (list %.2fx); peak working set %.1f MB; target (below %.1fx all files): %s\n",
        items, list, files, all, list / all, records, list / records,
        static_cast<double>(memory.PeakWorkingSetSize) / (1 << 20), kTargetRatio,
        met ? "met" : "missed");
    return 0;
}

}  // namespace

}  // namespace varnelo::bench

int main(int argc, char** argv) { return varnelo::bench::Run(argc, argv); }
