#include "platform/win/shell_notice.h"

#include <windows.h>

// shell32 exports it; the MinGW headers do not declare it.
extern "C" __declspec(dllimport) void WINAPI SHUpdateRecycleBinIcon();

namespace varnelo {

void TellShellRecycleBinChanged() { SHUpdateRecycleBinIcon(); }

}  // namespace varnelo
