#!/usr/bin/env bash
# Installs what is missing and cross-builds the Windows programs with mingw-w64: statically
# linked build/windows/ui/win32/varnelo.exe and build/windows/ui/cli/varnelo-purge.exe (with its
# windowless twin varnelo-purgew.exe) that need no DLL beside the system's own, and in
# build/windows a zip of them and an installer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh windows
cmake -S . -B build/windows -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DVARNELO_TESTS=OFF >/dev/null
cmake --build build/windows -j"$(nproc)" --target varnelo varnelo_purge varnelo_purgew
echo "built $PWD/build/windows/ui/win32/varnelo.exe and $PWD/build/windows/ui/cli/varnelo-purge.exe"
bash scripts/package-windows.sh build/windows
