#pragma once

#include <windows.h>

namespace varnelo {

// The program entry: a second start hands over to the running instance and ends; the first
// creates its windows and runs until the main window is closed. Always returns 0.
int Varnelo(int show);

}  // namespace varnelo
