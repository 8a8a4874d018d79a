#!/usr/bin/env bash
# Installs what is missing and cross-builds the Windows program with mingw-w64: one statically
# linked build/windows/ui/win32/varnelo.exe that needs no DLL beside the system's own, and
# beside it in build/windows a zip of it and an installer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/windows -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/windows -j"$(nproc)" --target varnelo
echo "built $PWD/build/windows/ui/win32/varnelo.exe"
bash scripts/package-windows.sh build/windows
