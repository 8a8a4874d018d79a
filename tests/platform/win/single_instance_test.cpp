#include "platform/win/single_instance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/win/program_path.h"

namespace varnelo {
namespace {

// This process is the first instance; the program itself is started as the later one.
class SingleInstanceTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_FALSE(IsAlreadyRunning()); }

    void TearDown() override {
        for (const HWND w : windows_) DestroyWindow(w);
    }

    HWND MakeWindow(HWND owner = nullptr) {
        static const ATOM windowClass = [] {
            WNDCLASSW c{};
            c.lpfnWndProc = DefWindowProcW;
            c.hInstance = GetModuleHandleW(nullptr);
            c.lpszClassName = L"VarneloTestWindow";
            return RegisterClassW(&c);
        }();
        const HWND w =
            CreateWindowExW(0, MAKEINTATOM(windowClass), L"test", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                            100, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
        EXPECT_NE(w, nullptr);
        ShowWindow(w, SW_SHOWNORMAL);
        windows_.insert(windows_.begin(), w);  // owned windows go first
        return w;
    }

    struct LaterStart {
        DWORD exitCode = STILL_ACTIVE;
        int windowsCreated = 0;
    };

    // Starts the program and waits for it, answering this process's messages meanwhile:
    // the hand-over restores and activates windows of this thread.
    static LaterStart StartProgram() {
        const std::wstring full = test::ProgramPath();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(full.c_str(), nullptr, nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                            nullptr, nullptr, &startup, &process)) {
            ADD_FAILURE() << "cannot start the program, error " << GetLastError();
            return {};
        }
        created_ = 0;
        const HWINEVENTHOOK hook =
            SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, CountWindows,
                            process.dwProcessId, 0, WINEVENT_OUTOFCONTEXT);
        EXPECT_NE(hook, nullptr);
        ResumeThread(process.hThread);

        const ULONGLONG deadline = GetTickCount64() + 20000;
        while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT) !=
                   WAIT_OBJECT_0 &&
               GetTickCount64() < deadline) {
            Pump();
        }
        LaterStart result;
        if (!GetExitCodeProcess(process.hProcess, &result.exitCode) ||
            result.exitCode == STILL_ACTIVE) {
            ADD_FAILURE() << "the later start did not end";
            TerminateProcess(process.hProcess, 1);
        }
        Pump();  // events of the ended process that are still queued
        UnhookWinEvent(hook);
        result.windowsCreated = created_;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return result;
    }

  private:
    static void Pump() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }

    static void CALLBACK CountWindows(HWINEVENTHOOK, DWORD, HWND, LONG object, LONG child, DWORD,
                                      DWORD) {
        if (object == OBJID_WINDOW && child == CHILDID_SELF) ++created_;
    }

    static inline int created_ = 0;
    std::vector<HWND> windows_;
};

TEST_F(SingleInstanceTest, TheFirstInstanceKeepsTheMutex) {
    EXPECT_TRUE(IsAlreadyRunning());
    EXPECT_TRUE(IsAlreadyRunning());
}

TEST_F(SingleInstanceTest, ALaterStartActivatesTheMarkedWindowAndEndsWithoutAWindow) {
    const HWND marked = MakeWindow();
    MarkMainWindow(marked);
    const HWND other = MakeWindow();
    SetForegroundWindow(other);
    ASSERT_EQ(GetForegroundWindow(), other);

    const LaterStart run = StartProgram();
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.windowsCreated, 0);
    EXPECT_EQ(GetForegroundWindow(), marked);
}

TEST_F(SingleInstanceTest, ALaterStartRestoresAMinimisedWindowOrItsOwner) {
    struct Case {
        const char* name;
        bool owned;
    };
    for (const Case c : {Case{.name = "minimised itself", .owned = false},
                         Case{.name = "minimised with its owner", .owned = true}}) {
        SCOPED_TRACE(c.name);
        const HWND owner = c.owned ? MakeWindow() : nullptr;
        const HWND marked = MakeWindow(owner);
        MarkMainWindow(marked);
        const HWND minimised = c.owned ? owner : marked;
        ShowWindow(minimised, SW_MINIMIZE);
        ASSERT_TRUE(IsIconic(minimised));

        const LaterStart run = StartProgram();
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.windowsCreated, 0);
        EXPECT_FALSE(IsIconic(minimised));
        EXPECT_TRUE(IsWindowVisible(marked));
        EXPECT_EQ(GetForegroundWindow(), marked);
        UnmarkMainWindow(marked);
    }
}

TEST_F(SingleInstanceTest, OnlyTheHighestMarkedWindowIsActivated) {
    const HWND lower = MakeWindow();
    MarkMainWindow(lower);
    ShowWindow(lower, SW_MINIMIZE);
    const HWND higher = MakeWindow();
    MarkMainWindow(higher);
    ShowWindow(higher, SW_MINIMIZE);
    SetWindowPos(higher, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    EXPECT_EQ(StartProgram().exitCode, 0u);
    EXPECT_FALSE(IsIconic(higher));
    EXPECT_TRUE(IsIconic(lower));
}

TEST_F(SingleInstanceTest, ALaterStartBeforeTheMarkActivatesNothing) {
    const HWND unmarked = MakeWindow();
    ShowWindow(unmarked, SW_MINIMIZE);
    const HWND other = MakeWindow();
    SetForegroundWindow(other);
    SetWindowPos(unmarked, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    const LaterStart run = StartProgram();
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.windowsCreated, 0);
    EXPECT_TRUE(IsIconic(unmarked));
    EXPECT_EQ(GetForegroundWindow(), other);
}

}  // namespace
}  // namespace varnelo
