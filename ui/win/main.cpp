#include <windows.h>

#include "ui/win/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    return varnelo::Varnelo(instance, show);
}
