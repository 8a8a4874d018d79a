#pragma once

#include <windows.h>

namespace varnelo {

// True when another instance of the program holds the mutex "VarneloMutex". The first
// caller keeps the mutex, owned, until its process ends. When the mutex cannot be created
// at all, this process starts as the first instance.
bool IsAlreadyRunning();

// Brings the running instance's main window, the first top-level window in Z order that
// carries the mark "VarneloMainWindow", to the foreground, restoring it (and its owner) when
// minimised; or, while a modal dialog it owns holds it, such as a progress dialog, that
// dialog. A modeless one, the find dialog, comes with the window. Does nothing
// when no window carries the mark: the first instance is still starting, or is ending.
void ActivatePreviousInstance();

// Marks the main window for later starts, once all windows of the program exist; the mark
// must be taken off again while the window is destroyed (WM_NCDESTROY).
void MarkMainWindow(HWND window);
void UnmarkMainWindow(HWND window);

}  // namespace varnelo
