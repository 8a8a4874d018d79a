#include "ui/qt/startup.h"

int main() { return varnelo::Varnelo(); }
