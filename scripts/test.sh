#!/usr/bin/env bash
# Installs what is missing, builds Varnelo and runs every test: the core alone without Qt,
# the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, the platform tests
# under ThreadSanitizer, a minute of fuzzing for each parser of outside input, the normal
# build with the Debian package made from it, and the Windows build under Wine last.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== core without Qt"
cmake -S . -B build/core-only -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNELO_CORE_ONLY=ON \
      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/core-only -j"$jobs"
ctest --test-dir build/core-only --output-on-failure -j"$jobs"

echo "== sanitizers"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNELO_SANITIZE=ON \
      -DVARNELO_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

echo "== thread sanitizer: the platform tests, whose trash reader uses several threads"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNELO_SANITIZE_THREADS=ON \
      -DVARNELO_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/tsan -j"$jobs" --target platform_tests
# Some kernels randomise addresses more widely than ThreadSanitizer can map around.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then no_aslr=(setarch "$(uname -m)" -R); fi
"${no_aslr[@]}" ctest --test-dir build/tsan --output-on-failure -j"$jobs" -L '^platform_tests$'

echo "== fuzzing"
FUZZ_JOBS=2 bash scripts/fuzz.sh 60

echo "== full build"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"

echo "== Debian package: what it installs, and its desktop entry, metainfo and manual page"
bash scripts/package.sh build/test
bash scripts/check-package.sh build/package/varnelo_*.deb

echo "== Windows under Wine"
bash scripts/test-windows.sh
