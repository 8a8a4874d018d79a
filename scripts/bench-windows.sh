#!/usr/bin/env bash
# Cross-builds the Windows benchmark and runs it under Wine, in a fresh prefix removed
# afterwards, on an Xvfb display of its own: for a Recycle Bin folder of n pairs, listing it
# beside reading its $I records alone; the window's walks (totals, 分析, 清除) over its own list
# beside the same walks over plain rows plus drawing; clearing its older half through core and
# through the window beside a plain delete of the same pairs; and the longest time the window
# goes unserved in each walk. Prints each figure, its growth from the first size to the last
# and its target; never fails on a missed target.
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
# A virtual desktop: without a window manager every window that hides stalls. The setting is
# read when the prefix's desktop starts.
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f \
    </dev/null >/dev/null 2>&1
wineserver -k
wineserver -p </dev/null >/dev/null 2>&1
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

volume=$WINEPREFIX/drive_c/varnelo-bench
figures=$work/figures
: >"$figures"
# Runs one measurement on a fresh copy of the store of n pairs and keeps its figures as
# "n key value" lines.
measure() {
    local n=$1
    shift
    rm -rf -- "$volume"
    cp -a "$work/store-$n" "$volume"
    # On the disk before the timing starts, so that no measurement pays for writing it back.
    sync -f "$volume"
    wine "$bench" --volume 'C:\varnelo-bench' "$@" </dev/null | tr -d '\r' |
        sed -n "s/^= /$n /p" >>"$figures"
}

IFS=, read -ra sizes <<<"$counts"
for n in "${sizes[@]}"; do
    start=$SECONDS
    make_store "$work/store-$n/\$Recycle.Bin/$sid" "$n"
    echo "made $n pairs in $((SECONDS - start)) s; measuring..."
    measure "$n" --runs "$runs" list
    measure "$n" clear
    measure "$n" clear-window
    measure "$n" plain-delete
    rm -rf -- "$work/store-$n" "$volume"
done

# One line per figure: its value at each size, the growth from the first size to the last,
# and its target. A ratio's target is "at most"; the clears' growth target is 1.1 times the
# growth of the item count, the longest unserved time's is 100 ms at the last size.
awk -v sizes="$counts" '
    { value[$1, $2] = $3 }
    function ratio(n, a, b) { return value[n, b] > 0 ? value[n, a] / value[n, b] : 0 }
    BEGIN { count = split(sizes, size, ",") }
    END {
        first = size[1]; last = size[count]
        printf "%-44s", "figure"
        for (i = 1; i <= count; i++) printf " %12s", size[i] " pairs"
        printf " %8s  %s\n", "growth", "target"
        line("list, s", "list", "", 0)
        line("  / the $I records alone", "list", "records", 1.3)
        line("  / reading every file", "list", "all", 0)
        line("totals over plain rows + drawing, s", "totals.plain", "", 0)
        line("totals over the window'"'"'s list, s", "totals.window", "", 0)
        line("  / over plain rows + drawing", "totals.window", "totals.plain", 1.2)
        line("analysis over plain rows + drawing, s", "analysis.plain", "", 0)
        line("analysis over the window'"'"'s list, s", "analysis.window", "", 0)
        line("  / over plain rows + drawing", "analysis.window", "analysis.plain", 1.2)
        line("plain delete of the older half, s", "plain", "", 0)
        line("clear through core, s", "clear.core", "", 0, 1)
        line("  / plain delete", "clear.core", "plain", 2)
        line("clear through the window, s", "clear.window", "", 0, 1)
        line("  / plain delete", "clear.window", "plain", 2)
        line("  / clear through core", "clear.window", "clear.core", 1.2)
        gap("longest unserved, reading (F5), ms", "list.gap")
        gap("longest unserved, totals, ms", "totals.gap")
        gap("longest unserved, analysis, ms", "analysis.gap")
        gap("longest unserved, clear, ms", "clear.gap")
        line("peak working set of the list, MB", "memory", "", 0)
        for (i = 1; i <= count; i++) {
            n = size[i]
            for (j = 1; j <= 2; j++) {
                through = j == 1 ? "clear.core" : "clear.window"
                if (value[n, through ".removed"] != value[n, "plain.removed"] ||
                    value[n, through ".failed"] > 0)
                    printf "PROBLEM: %s at %s pairs removed %d items (%d failed), the plain delete %d\n",
                        through, n, value[n, through ".removed"], value[n, through ".failed"],
                        value[n, "plain.removed"]
            }
        }
    }
    # A figure, or with `over` the ratio of two figures; limit: the ratio'"'"'s target at every
    # size; grows: whether the growth has a target.
    function line(label, key, over, limit, grows,    i, n, v, met, text, growth) {
        printf "%-44s", label
        met = 1
        for (i = 1; i <= count; i++) {
            n = size[i]
            v = over == "" ? value[n, key] : ratio(n, key, over)
            if (over == "") printf " %12.3f", v; else printf " %11.2fx", v
            if (limit > 0 && v > limit) met = 0
        }
        text = limit > 0 ? sprintf("<= x%.1f %s", limit, met ? "met" : "NOT MET") : ""
        if (over == "" && count > 1 && value[first, key] > 0) {
            growth = value[last, key] / value[first, key]
            printf " %7.2fx", growth
            if (grows)
                text = sprintf("growth <= x%.1f %s", 1.1 * last / first,
                               growth <= 1.1 * last / first ? "met" : "NOT MET")
        } else {
            printf " %8s", ""
        }
        printf "  %s\n", text
    }
    function gap(label, key,    i, v) {
        printf "%-44s", label
        for (i = 1; i <= count; i++) printf " %12.0f", 1000 * value[size[i], key]
        v = 1000 * value[last, key]
        printf " %8s  <= 100 ms at %s pairs %s\n", "", last, v <= 100 ? "met" : "NOT MET"
    }
' "$figures"
