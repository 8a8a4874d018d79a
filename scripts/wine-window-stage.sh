#!/usr/bin/env bash
# Runs the tests of the program's own windows (ctest label "window") of a cross-built tree under
# Wine, on the virtual desktop of an Xvfb it starts, in a fresh prefix at PREFIX:
#   wine-window-stage.sh BUILD PREFIX wqy|noto DPI [SCREENSHOT-DIR]
# A virtual desktop, because without a window manager every hide or minimise stalls; Wine's own
# fonts, which draw the caption buttons; and one CJK font as the system's dialog font, without
# which Chinese shows as boxes.
# With SCREENSHOT-DIR the tests also leave a picture of each window there, as PNG.
set -euo pipefail
build=$1 prefix=$2 font=$3 dpi=$4 shots=${5:-}
case $font in
    wqy) font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc family='WenQuanYi Micro Hei' ;;
    noto) font=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc family='Noto Sans CJK SC' ;;
    *) echo "unknown font $font" >&2; exit 2 ;;
esac

if [[ -z ${INSIDE_XVFB:-} ]]; then
    INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi

# Wine's menu builder would write entries and icons into the real home.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d LANG=zh_CN.UTF-8
trap 'wineserver -k 2>/dev/null || true' EXIT
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wineboot --init </dev/null >"$WINEPREFIX.log" 2>&1 || { cat "$WINEPREFIX.log"; exit 1; }
cp /usr/share/wine/fonts/* "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1600x1200 /f </dev/null >/dev/null 2>&1
# Wine would take any font of the host for a character Tahoma lacks.
for face in Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2'; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "$family" /f \
        </dev/null >/dev/null 2>&1
done
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    </dev/null >/dev/null 2>&1
# The settings are read when the prefix's desktop starts.
wineserver -k
wineserver -p </dev/null >/dev/null 2>&1

if [[ -n $shots ]]; then
    mkdir -p "$shots"
    export VARNELO_SCREENSHOTS="Z:${shots//\//\\}"
fi
ctest --test-dir "$build" --output-on-failure -L window
if [[ -n $shots ]]; then
    for picture in "$shots"/*.bmp; do convert "$picture" "${picture%.bmp}.png" && rm -- "$picture"; done
fi
