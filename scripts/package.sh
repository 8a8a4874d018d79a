#!/usr/bin/env bash
# Builds Varnelo's Debian package with CPack into build/package/ (varnelo_<version>_<arch>.deb,
# installable with `apt install ./build/package/varnelo_*.deb`).
#   scripts/package.sh              builds what the package installs in Release, in build/release
#   scripts/package.sh BUILD_DIR    packs an existing build (the test command packs build/test)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh package

build=${1:-build/release}
# Installed under /usr, so that GNUInstallDirs gives the paths Debian uses.
settings=(-DCMAKE_INSTALL_PREFIX=/usr)
(($#)) || settings+=(-DCMAKE_BUILD_TYPE=Release -DVARNELO_BENCH=OFF -DVARNELO_TESTS=OFF)
cmake -S . -B "$build" -G Ninja "${settings[@]}" >/dev/null
# The programs the package installs: cpack installs, it does not build.
cmake --build "$build" -j"$(nproc)" --target varnelo varnelo_purge
rm -rf build/package
cpack --config "$build/CPackConfig.cmake" -B build/package >/dev/null
ls build/package/*.deb
