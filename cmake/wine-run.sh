#!/usr/bin/env bash
# Runs a Windows program under Wine for ctest: quiet, and in the prefix the caller chose
# (scripts/test-windows.sh makes a fresh one per run), never in ~/.wine by accident.
set -uo pipefail
if [[ -z ${WINEPREFIX:-} ]]; then
    echo "wine-run.sh: set WINEPREFIX to a prefix made for the tests" >&2
    exit 125
fi
export WINEDEBUG=${WINEDEBUG:--all}
# Wine's menu builder would write entries and icons into the real home.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
# Wine's own processes that a program starts (the desktop, services) inherit its output and
# outlive it, and ctest would wait for them to close the pipe: the output goes through files,
# and the wait is for the program alone.
out=$(mktemp) && err=$(mktemp) || exit 125
trap 'rm -f -- "$out" "$err"' EXIT
wine "$@" >"$out" 2>"$err"
status=$?
cat -- "$out"
cat -- "$err" >&2
exit "$status"
