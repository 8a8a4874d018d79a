// Takes the lock of a folder for the lock test and holds it until it is killed:
//   lock_holder <folder> <name of an event to set once the lock is held>
#include <windows.h>

#include "platform/win/wide_text.h"
#include "platform/win/windows_file_system.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    varnelo::WindowsFileSystem files;
    const varnelo::FsResult<varnelo::DirHandle> folder =
        files.OpenDirectory(varnelo::Narrow(argv[1]));
    if (!folder.ok() || !files.TryLock(folder.value()).ok()) return 1;
    const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    if (ready == nullptr || !SetEvent(ready)) return 1;
    for (;;) Sleep(INFINITE);
}
