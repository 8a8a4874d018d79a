#!/usr/bin/env bash
# Cross-builds the Windows benchmark and runs it under Wine, in a fresh prefix removed
# afterwards: listing and totalling a Recycle Bin folder of n pairs beside a plain
# enumerate-and-read of the same files, totalling it over plain rows and over the window's own
# list (on an Xvfb display of its own), and clearing its older half beside a plain delete of
# the same pairs. Prints figures and ratios; never fails on a missed target.
#   scripts/bench-windows.sh [--items N[,N...]] [--runs R]     (default 10000,100000 and 3)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z ${VARNELO_UNDER_XVFB:-} ]]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        env VARNELO_UNDER_XVFB=1 bash "$0" "$@"
fi

counts=10000,100000
runs=3
while (($#)); do
    case $1 in
        --items) counts=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        *) echo "usage: $0 [--items N[,N...]] [--runs R]" >&2; exit 2 ;;
    esac
done

bash scripts/install-deps.sh bench-windows
build=build/windows-bench
cmake -S . -B "$build" -G Ninja --no-warn-unused-cli \
      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
      -DVARNELO_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target varnelo_bench_win
bench=$PWD/$build/bench/win/varnelo_bench_win.exe

work=$(mktemp -d "${TMPDIR:-/tmp}/varnelo-wine.XXXXXX")
# Wine's menu builder would write entries and icons into the real home.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
trap 'wineserver -k 2>/dev/null || true; rm -rf -- "$work"' EXIT
mkdir "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wineboot --init </dev/null >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
sid=$(wine "$bench" --sid </dev/null | tr -d '\r')

# The \xHH escapes of a value's low bytes, little-endian, into the variable named $3.
little_endian() {
    local value=$1 bytes=$2 j byte out=
    for ((j = 0; j < bytes; j++)); do
        printf -v byte '\\x%02x' $(((value >> (8 * j)) & 255))
        out+=$byte
    done
    printf -v "$3" '%s' "$out"
}

# n pairs, one in ten a folder, each $I a version 2 record with a Chinese path. Made on the
# host: under Wine, making a file in a folder of n files takes time in proportion to n.
make_store() {
    local folder=$1 n=$2 i id ext size when count tail j
    mkdir -p "$folder"
    local version; little_endian 2 8 version
    # "C:\Users\u\文档\file ", 19 units
    local prefix='C\x00:\x00\\\x00U\x00s\x00e\x00r\x00s\x00\\\x00u\x00\\\x00\x87\x65\x63\x68\\\x00'
    prefix+='f\x00i\x00l\x00e\x00 \x00'
    for ((i = 0; i < n; i++)); do
        printf -v id '%06X' "$i"
        if ((i % 10 == 0)); then
            ext=
            mkdir "$folder/\$R$id"
        else
            ext=.txt
            printf 'deleted data' >"$folder/\$R$id$ext"
        fi
        little_endian $((1000 + i)) 8 size
        little_endian $((133180128000000000 + i * 10000000)) 8 when
        tail=
        for ((j = 0; j < ${#i}; j++)); do tail+="${i:j:1}\\x00"; done
        tail+='.\x00t\x00x\x00t\x00\x00\x00'
        little_endian $((19 + ${#i} + 5)) 4 count
        printf "$version$size$when$count$prefix$tail" >"$folder/\$I$id$ext"
    done
}

IFS=, read -ra sizes <<<"$counts"
for n in "${sizes[@]}"; do
    volume=$WINEPREFIX/drive_c/varnelo-bench
    rm -rf -- "$volume"
    start=$SECONDS
    make_store "$volume/\$Recycle.Bin/$sid" "$n"
    echo "made $n pairs in $((SECONDS - start)) s"
    wine "$bench" --volume 'C:\varnelo-bench' --runs "$runs" list </dev/null
    clear=$(wine "$bench" --volume 'C:\varnelo-bench' clear </dev/null | tr -d '\r')
    echo "$clear"
    rm -rf -- "$volume"
    make_store "$volume/\$Recycle.Bin/$sid" "$n"
    plain=$(wine "$bench" --volume 'C:\varnelo-bench' plain-delete </dev/null | tr -d '\r')
    echo "$plain"
    awk -v a="$clear" -v b="$plain" 'BEGIN {
        split(a, x, " in "); split(b, y, " in ");
        printf "clear %.2fx a plain delete of the same pairs\n", x[2] / y[2] }'
done
