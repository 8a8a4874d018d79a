#include <windows.h>

#include "ui/win32/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    return varnelo::Varnelo(instance, show);
}
