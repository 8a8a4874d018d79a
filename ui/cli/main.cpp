#include "ui/cli/purge.h"

int main(int argc, char** argv) { return varnelo::PurgeMain(argc, argv); }
