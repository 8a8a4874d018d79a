#include <windows.h>

#include "ui/win32/startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) { return varnelo::Varnelo(show); }
