#pragma once

#include <windows.h>

namespace varnelo {

// The program entry: a second start hands over to the running instance and ends; the first
// creates its window and runs until it is closed. Always returns 0.
int Varnelo(HINSTANCE instance, int show);

}  // namespace varnelo
