#!/usr/bin/env bash
# Cross-builds Varnelo for Windows and runs every Windows test under Wine, in fresh Wine
# prefixes that are removed afterwards, on Xvfb displays of their own: core, platform, the guard
# and varnelo-purge first, then the program's own windows and the installer's pages, driven by
# a test program, on a Wine virtual desktop (scripts/wine-window-stage.sh), and last the
# installer and uninstaller with the daily task. scripts/test.sh runs this as one of its stages.
#
# VARNELO_SCREENSHOTS=DIR also takes pictures of every window and dialog into DIR as PNG files:
# in zh_CN with WenQuanYi Micro Hei, with Noto Sans CJK, and at 144 dpi. It needs ImageMagick.
set -euo pipefail
if [[ -n ${VARNELO_SCREENSHOTS:-} ]]; then
    VARNELO_SCREENSHOTS=$(realpath -m "$VARNELO_SCREENSHOTS")
    export VARNELO_SCREENSHOTS
fi
cd "$(dirname "$0")/.."
# Wine's null graphics driver makes no windows, and the guard's tests need real ones.
if [[ -z ${VARNELO_UNDER_XVFB:-} ]]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        env VARNELO_UNDER_XVFB=1 bash "$0" "$@"
fi
shots=${VARNELO_SCREENSHOTS:-}
unset VARNELO_SCREENSHOTS
# The windows' pictures are kept as PNG.
[[ -z $shots ]] || bash scripts/install-deps.sh pictures

jobs=$(nproc)
build=build/windows-test
work=$(mktemp -d "${TMPDIR:-/tmp}/varnelo-wine.XXXXXX")
# Wine's menu builder would write the installer's shortcut into the real home's menus.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
trap 'wineserver -k 2>/dev/null || true; rm -rf -- "$work"' EXIT

start=$SECONDS
# One server for the whole run.
mkdir "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wineboot --init </dev/null >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
echo "Wine prefix ready in $((SECONDS - start)) s"

start=$SECONDS
cmake -S . -B "$build" -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j"$jobs"
echo "cross-built in $((SECONDS - start)) s"

# Static linking: every DLL the programs import must be one the system itself has.
for program in ui/win32/varnelo.exe ui/cli/varnelo-purge.exe ui/cli/varnelo-purgew.exe; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$build/$program" |
                 sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z'); do
        if [[ ! -e $WINEPREFIX/drive_c/windows/system32/$dll ]]; then
            echo "${program##*/} needs $dll, which is not part of Windows" >&2
            exit 1
        fi
    done
done

start=$SECONDS
ctest --test-dir "$build" --output-on-failure -j"$jobs" -LE window
echo "Windows tests ran under Wine in $((SECONDS - start)) s"
wineserver -k

# What Windows users get, packed before the windows' stage, which drives the installer's pages.
bash scripts/package-windows.sh "$build" >/dev/null
setup=$(realpath "$(echo "$build"/varnelo-*-setup.exe)")
zip=$(echo "$build"/varnelo-*-windows.zip)
for program in varnelo.exe varnelo-purge.exe varnelo-purgew.exe; do
    unzip -l "$zip" | grep -q " Varnelo/$program\$" || { echo "the zip lacks $program" >&2; exit 1; }
done
export VARNELO_SETUP="Z:${setup//\//\\}"

start=$SECONDS
bash scripts/wine-window-stage.sh "$build" "$work/windows" wqy 96
echo "the program's windows were tested under Wine in $((SECONDS - start)) s"

# The installer puts the programs, a Start-menu shortcut and an uninstall entry in place for
# this user, and when asked the daily task; its uninstaller takes them all away again, with
# the folder Programs it made and its own copy in %TEMP%.
start=$SECONDS
local_app_data=$(winepath -u "$(wine cmd /c 'echo %LOCALAPPDATA%' </dev/null | tr -d '\r')")
programs=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' </dev/null | tr -d '\r')")
temp=$(winepath -u "$(wine cmd /c 'echo %TEMP%' </dev/null | tr -d '\r')")
[[ ! -e $local_app_data/Programs ]] || { echo "the fresh prefix has Programs already" >&2; exit 1; }
wine "$setup" /S </dev/null
installed=$local_app_data/Programs/Varnelo
shortcut="$programs/Microsoft/Windows/Start Menu/Programs/Varnelo.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnelo'
cmp "$build/ui/win32/varnelo.exe" "$installed/varnelo.exe"
cmp "$build/ui/cli/varnelo-purge.exe" "$installed/varnelo-purge.exe"
cmp "$build/ui/cli/varnelo-purgew.exe" "$installed/varnelo-purgew.exe"
[[ -f $installed/uninstall.exe && -f $shortcut ]] || { echo "installer: files missing" >&2; exit 1; }
wine reg query "$key" /v DisplayVersion </dev/null | grep -q 1.2 || { echo "installer: no uninstall entry" >&2; exit 1; }
# The daily task: none unless asked for; a count not on the page's list is refused.
task=$WINEPREFIX/drive_c/windows/system32/tasks/Varnelo/varnelo-purge
[[ ! -e $task ]] || { echo "installer: a daily task nobody asked for" >&2; exit 1; }
status=0
wine "$setup" /S /DAILYPURGE=7 </dev/null || status=$?
[[ $status == 2 && ! -e $task ]] || { echo "installer: /DAILYPURGE=7 gave $status" >&2; exit 1; }
wine "$setup" /S /DAILYPURGE=30 /MAXSIZE=10G </dev/null
definition=$(iconv -f UTF-16 -t UTF-8 "$installed/varnelo-purge-task.xml")
xmllint --noout - <<<"${definition/encoding=\"UTF-16\"/encoding=\"UTF-8\"}"
for line in "<Command>$(winepath -w "$installed/varnelo-purgew.exe")</Command>" \
            "<Arguments>--days 30 --max-size 10G</Arguments>" "<DaysInterval>1</DaysInterval>" \
            "<StartWhenAvailable>true</StartWhenAvailable>" "<LogonType>InteractiveToken</LogonType>"; do
    grep -qF "$line" <<<"$definition" || { echo "installer: the task lacks $line" >&2; exit 1; }
done
# Wine's Task Scheduler keeps the task's settings, not its trigger or its action.
[[ -f $task ]] && grep -aq "<StartWhenAvailable>true</StartWhenAvailable>" "$task" ||
    { echo "installer: no daily task registered" >&2; exit 1; }
# A later install that asks nothing keeps it.
wine "$setup" /S </dev/null
[[ -f $task ]] || { echo "installer: a later install lost the daily task" >&2; exit 1; }
wine "$installed/uninstall.exe" /S </dev/null
# The uninstaller goes on from a copy of itself and returns at once; the copy goes when it
# has ended.
left() {
    compgen -G "$temp/~nsu*.tmp" || [[ -e $local_app_data/Programs || -e $shortcut || -e $task ]]
}
for _ in $(seq 150); do left >/dev/null || break; sleep 0.2; done
if left || wine reg query "$key" </dev/null >/dev/null 2>&1; then
    echo "uninstaller: something stayed" >&2
    exit 1
fi
echo "installer and uninstaller checked under Wine in $((SECONDS - start)) s"

if [[ -n $shots ]]; then
    for variant in "wqy 96" "noto 96" "wqy 144"; do
        read -r font dpi <<<"$variant"
        bash scripts/wine-window-stage.sh "$build" "$work/shots-$font-$dpi" "$font" "$dpi" \
            "$shots/$font-${dpi}dpi"
    done
    echo "screenshots in $shots"
fi
