#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/win/program_path.h"

namespace {

// The program as its users start it: the first start shows its window, a later one hands
// over to it and ends.
class ProgramTest : public testing::Test {
  protected:
    void TearDown() override {
        for (PROCESS_INFORMATION& p : started_) {
            if (WaitForSingleObject(p.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(p.hProcess, 1);
            CloseHandle(p.hThread);
            CloseHandle(p.hProcess);
        }
    }

    PROCESS_INFORMATION Start() {
        const std::wstring full = varnelo::test::ProgramPath();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        EXPECT_TRUE(CreateProcessW(full.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process));
        started_.push_back(process);
        return process;
    }

    // The exit code, once the process has ended within ten seconds; STILL_ACTIVE otherwise.
    static DWORD ExitCode(const PROCESS_INFORMATION& p) {
        DWORD code = STILL_ACTIVE;
        WaitForSingleObject(p.hProcess, 10000);
        GetExitCodeProcess(p.hProcess, &code);
        return code;
    }

    // The window of the process that carries the mark, once it does (ten seconds at most).
    static HWND MarkedWindowOf(DWORD processId) {
        struct Search {
            DWORD processId;
            HWND found;
        } search{processId, nullptr};
        for (int i = 0; i < 1000 && search.found == nullptr; ++i) {
            EnumWindows(
                [](HWND w, LPARAM p) -> BOOL {
                    auto& s = *reinterpret_cast<Search*>(p);
                    DWORD owner = 0;
                    GetWindowThreadProcessId(w, &owner);
                    if (owner != s.processId || GetPropW(w, L"VarneloMainWindow") == nullptr)
                        return TRUE;
                    s.found = w;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&search));
            if (search.found == nullptr) Sleep(10);
        }
        return search.found;
    }

  private:
    std::vector<PROCESS_INFORMATION> started_;
};

TEST_F(ProgramTest, ShowsItsWindowAndAStartAfterItHandsOverToIt) {
    const PROCESS_INFORMATION first = Start();
    const HWND window = MarkedWindowOf(first.dwProcessId);
    ASSERT_NE(window, nullptr);
    wchar_t caption[64] = {};
    GetWindowTextW(window, caption, 64);
    EXPECT_STREQ(caption, L"Varnelo");
    // Marked once its windows exist, shown once the totals are counted.
    for (int i = 0; i < 1000 && !IsWindowVisible(window); ++i) Sleep(10);
    EXPECT_TRUE(IsWindowVisible(window));

    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    const PROCESS_INFORMATION second = Start();
    EXPECT_EQ(ExitCode(second), 0u);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(GetForegroundWindow(), window);

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(ExitCode(first), 0u);
}

}  // namespace
