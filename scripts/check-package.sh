#!/usr/bin/env bash
# Checks Varnelo's Debian package: it holds the program and varnelo-purge with its two pairs of
# systemd user units, the desktop entry, the icon at every size and as SVG, the AppStream
# metainfo, the manual pages, the README and Debian's copyright and changelog; and what it
# installs passes desktop-file-validate, appstreamcli and man, whose two pages name each other.
#   scripts/check-package.sh build/package/varnelo_1.2_amd64.deb
set -euo pipefail
deb=$1
id=org.varnelo.Varnelo
sizes=(16 32 48 64 128 256)
wanted=(
  usr/bin/varnelo
  usr/bin/varnelo-purge
  "usr/lib/systemd/user/varnelo-purge@.service"
  "usr/lib/systemd/user/varnelo-purge@.timer"
  "usr/lib/systemd/user/varnelo-purge-rules@.service"
  "usr/lib/systemd/user/varnelo-purge-rules@.timer"
  usr/share/man/man1/varnelo-purge.1.gz
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  "usr/share/icons/hicolor/scalable/apps/$id.svg"
  usr/share/man/man1/varnelo.1.gz
  usr/share/doc/varnelo/copyright
  usr/share/doc/varnelo/changelog.gz
  usr/share/doc/varnelo/README.md.gz
)
for size in "${sizes[@]}"; do wanted+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png"); done

failures=()
listed=$(dpkg-deb -c "$deb" | awk '{ sub(/^\.\//, "", $6); print $6 }')
for path in "${wanted[@]}"; do
  grep -qxF "$path" <<<"$listed" || failures+=("missing: /$path")
done
# dpkg-shlibdeps ran.
[[ $(dpkg-deb -f "$deb" Depends) == *libqt6widgets6* ]] || failures+=("Depends lacks the Qt libraries")

tree=$(mktemp -d)
trap 'rm -rf -- "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
share=$tree/usr/share

out=$(desktop-file-validate "$share/applications/$id.desktop" 2>&1) && [[ -z $out ]] ||
  failures+=("desktop-file-validate: $out")
grep -qx "Icon=$id" "$share/applications/$id.desktop" || failures+=("the desktop entry names another icon")
out=$(appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" 2>&1) ||
  failures+=("appstreamcli validate: $out")
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$share/metainfo/$id.metainfo.xml" ||
  failures+=("the metainfo launches another desktop entry")
for page in varnelo varnelo-purge; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
          "$share/man/man1/$page.1.gz" 2>&1 >/dev/null) && [[ -z $out ]] ||
    failures+=("man --warnings $page: $out")
done
# Each page names the other under SEE ALSO.
for pair in "varnelo varnelo-purge" "varnelo-purge varnelo"; do
  read -r page other <<<"$pair"
  LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$share/man/man1/$page.1.gz" 2>/dev/null |
    sed -n '/^SEE ALSO/,/^[A-Z]/p' | grep -q "\b$other(1)" ||
    failures+=("man $page does not name $other(1) under SEE ALSO")
done
zcat "$share/doc/varnelo/README.md.gz" | grep -q '^## Using Varnelo' ||
  failures+=("the README in /usr/share/doc/varnelo does not tell how to use the window")
grep -qx "ExecStart=/usr/bin/varnelo-purge --days %i" "$tree/usr/lib/systemd/user/varnelo-purge@.service" ||
  failures+=("the purge service does not start the installed command")
grep -qx 'ExecStart=/usr/bin/varnelo-purge $VARNELO_PURGE_RULES' \
     "$tree/usr/lib/systemd/user/varnelo-purge-rules@.service" ||
  failures+=("the rules' purge service does not start the installed command")
# Each PNG is as large as its folder says (width and height from its header).
for size in "${sizes[@]}"; do
  png=$share/icons/hicolor/${size}x${size}/apps/$id.png
  [[ -f $png ]] || continue
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [[ $width == "$size" && $height == "$size" ]] || failures+=("$png is ${width}x${height}")
done

if ((${#failures[@]})); then
  printf '%s\n' "${failures[@]}" >&2
  exit 1
fi
echo "package checked: $deb"
