#pragma once

// Resource ids, shared by the program's code and ui/win32/varnelo.rc.
#define kApplicationIcon 1
#define kAboutBanner 2
#define kFindDialogTemplate 3
