#!/usr/bin/env bash
# Installs the Debian packages a job needs, and no others:
#   scripts/install-deps.sh [JOB ...]
#     run            build the Linux program and start it (scripts/run.sh)
#     package        build the Debian package (scripts/package.sh)
#     windows        cross-build the Windows program, its zip and its installer
#                    (scripts/build-windows.sh)
#     bench          the Linux benchmark (scripts/bench.sh)
#     bench-windows  the Windows benchmark under Wine (scripts/bench-windows.sh)
#     pictures       the icons drawn again (scripts/render-icons.sh), and the Windows
#                    windows' pictures (VARNELO_SCREENSHOTS of scripts/test-windows.sh)
#     test           everything the test command runs (scripts/test.sh); also when no job
#                    is named
# Idempotent: when everything is present it only runs dpkg-query.
set -euo pipefail

# The Linux program: its build, and what it needs to run: Qt's window system plugins, Qt's
# Chinese texts, a font with Chinese glyphs.
linux=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libxkbcommon-dev libgl-dev
  qt6-base-dev-tools libqt6svg6 qt6-qpa-plugins qt6-translations-l10n
  fonts-wqy-microhei
)
# The Debian package: dpkg-shlibdeps finds its dependencies, in the programs CPack tells by
# file.
debian_package=(dpkg-dev file)
# The Windows program, cross-built, and its installer.
windows=(g++-mingw-w64-x86-64-posix nsis zip)
# Running Windows programs: Wine, on an X server of its own.
wine=(wine wine64 fonts-wine xvfb xauth)
# Drawing and converting pictures.
pictures=(librsvg2-bin imagemagick)
# The benchmark's peers.
peers=(trash-cli)
# The tests: GoogleTest (its sources for the Windows build), the trash tools of other
# desktops as peers, the readers of the command's units and manual page, the second font
# the layouts are checked at, the fuzzers' compiler, and the checks of the Debian package.
tests=(
  googletest libgtest-dev
  trash-cli libglib2.0-bin gvfs gvfs-daemons dbus-daemon
  systemd groff-base
  fonts-noto-cjk locales
  clang libclang-rt-14-dev
  desktop-file-utils appstream man-db
  # The Windows stage reads the zip and the daily task's definition the installer writes.
  unzip libxml2-utils
  # The layout of the code, for whoever changes it.
  clang-format
)

jobs=("$@")
((${#jobs[@]})) || jobs=(test)
packages=()
locales_needed=0
for job in "${jobs[@]}"; do
  case $job in
    run) packages+=("${linux[@]}") ;;
    package) packages+=("${linux[@]}" "${debian_package[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    bench) packages+=("${linux[@]}" "${peers[@]}") ;;
    bench-windows) packages+=("${windows[@]}" "${wine[@]}") ;;
    pictures) packages+=("${pictures[@]}") ;;
    test)
      packages+=("${linux[@]}" "${debian_package[@]}" "${windows[@]}" "${wine[@]}" "${tests[@]}")
      locales_needed=1
      ;;
    *)
      echo "install-deps.sh: unknown job '$job' (run, package, windows, bench, bench-windows, pictures, test)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

((locales_needed)) || exit 0
# The date round-trip tests read dates in several locales.
wanted_locales=(zh_CN.UTF-8 en_US.UTF-8 de_DE.UTF-8 en_GB.UTF-8 ja_JP.UTF-8 fr_FR.UTF-8)
have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
need_gen=0
for l in "${wanted_locales[@]}"; do
  norm=$(echo "$l" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
  grep -qx "$norm" <<<"$have" || need_gen=1
done
if ((need_gen)); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  for l in "${wanted_locales[@]}"; do
    "${sudo_cmd[@]}" sed -i "s/^# *\(${l} UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${l} UTF-8" /etc/locale.gen || echo "${l} UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  done
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
