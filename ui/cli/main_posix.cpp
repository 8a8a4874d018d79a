#include <iostream>

#include "ui/cli/purge.h"

int main(int argc, char** argv) {
    return varnelo::PurgeMain(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                              std::cerr);
}
