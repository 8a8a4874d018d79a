#!/usr/bin/env bash
# Packs a cross-built varnelo.exe and varnelo-purge for Windows users: a zip holding the
# programs (they run from anywhere, nothing to install) and an installer made with NSIS.
#   scripts/package-windows.sh BUILD_DIR      writes BUILD_DIR/varnelo-<version>-windows.zip
#                                             and BUILD_DIR/varnelo-<version>-setup.exe
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
version=$(sed -n 's/^project(Varnelo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
program=$build/ui/win32/varnelo.exe
purge=$build/ui/cli/varnelo-purge.exe
purgew=$build/ui/cli/varnelo-purgew.exe
for built in "$program" "$purge" "$purgew"; do
    [[ -f $built ]] || { echo "no $built: build it first" >&2; exit 1; }
done

stage=$(mktemp -d)
trap 'rm -rf -- "$stage"' EXIT
mkdir "$stage/Varnelo"
cp "$program" "$purge" "$purgew" "$stage/Varnelo/"
cp LICENSE "$stage/Varnelo/LICENSE.txt"
zip="$PWD/$build/varnelo-$version-windows.zip"
rm -f -- "$zip"
(cd "$stage" && zip -q -r -X "$zip" Varnelo)

setup="$PWD/$build/varnelo-$version-setup.exe"
makensis -V2 -DVERSION="$version" -DPROGRAM="$PWD/$program" -DPURGE="$PWD/$purge" \
         -DPURGEW="$PWD/$purgew" -DICON="$PWD/resources/varnelo.ico" -DOUTFILE="$setup" \
         packaging/windows/varnelo.nsi
echo "packed $zip and $setup"
