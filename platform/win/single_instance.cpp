#include "platform/win/single_instance.h"

namespace varnelo {

namespace {

const wchar_t kMutexName[] = L"VarneloMutex";
const wchar_t kMarkName[] = L"VarneloMainWindow";

BOOL CALLBACK FindMarked(HWND window, LPARAM found) {
    if (GetPropW(window, kMarkName) == nullptr) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

}  // namespace

bool IsAlreadyRunning() {
    // Never closed by the first instance: the mutex says it runs until its process ends.
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    if (mutex == nullptr || GetLastError() != ERROR_ALREADY_EXISTS) return false;
    CloseHandle(mutex);
    return true;
}

void ActivatePreviousInstance() {
    HWND marked = nullptr;
    EnumWindows(FindMarked, reinterpret_cast<LPARAM>(&marked));
    if (marked == nullptr) return;
    // A window with an owner is minimised through it; ours has none and is minimised itself.
    const HWND owner = GetWindow(marked, GW_OWNER);
    if (owner != nullptr && IsIconic(owner)) ShowWindow(owner, SW_RESTORE);
    if (IsIconic(marked)) ShowWindow(marked, SW_RESTORE);
    // A modal dialog that holds the window (which is disabled meanwhile) comes forward;
    // otherwise the window itself does, and the windows it owns, the find dialog among them,
    // come with it.
    SetForegroundWindow(IsWindowEnabled(marked) ? marked : GetLastActivePopup(marked));
}

void MarkMainWindow(HWND window) { SetPropW(window, kMarkName, window); }

void UnmarkMainWindow(HWND window) { RemovePropW(window, kMarkName); }

}  // namespace varnelo
