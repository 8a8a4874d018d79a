#!/usr/bin/env bash
# Makes the README's pictures again, docs/images/main-window.png and docs/images/analysis.png:
# the program's own windows, drawn offscreen by Qt, over a trash this script fills in a
# temporary home of its own, which it removes afterwards. The real home and the mounted
# volumes are never read.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNELO_BENCH=OFF \
      -DVARNELO_TESTS=OFF >/dev/null
cmake --build build/release --target varnelo_readme_screenshots
tool=$PWD/build/release/tools/varnelo_readme_screenshots

home=$(mktemp -d "${TMPDIR:-/tmp}/varnelo-screenshots.XXXXXX")
trap 'rm -rf -- "$home"' EXIT
trash=$home/.local/share/Trash
mkdir -p "$trash/files" "$trash/info"
mkdir -m 700 "$home/run"

# An item deleted `days` ago from /home/user/<folder>/<name>, of `kb` kilobytes; a name
# ending in / is a folder of three files.
item() {
    local days=$1 folder=$2 name=$3 kb=$4 entry
    entry=$trash/files/${name%/}
    if [[ $name == */ ]]; then
        mkdir "$entry"
        for part in 1 2 3; do head -c $((kb * 1024 / 3)) /dev/zero >"$entry/$part.jpg"; done
    else
        head -c $((kb * 1024)) /dev/zero >"$entry"
    fi
    printf '[Trash Info]\nPath=/home/user/%s/%s\nDeletionDate=%s\n' "$folder" "${name%/}" \
        "$(date -d "$days days ago 10:24" +%Y-%m-%dT%H:%M:%S)" >"$trash/info/${name%/}.trashinfo"
}
item 200 图片 旧照片/ 3100
item 120 文档 季度报告-2025Q3.docx 850
item 90 文档 项目备份/ 5200
item 45 文档 会议记录.txt 12
item 35 下载 发票扫描.pdf 640
item 10 文档 草稿.md 3
item 5 下载 安装包.deb 2048
item 1 文档 notes.txt 1

mkdir -p docs/images
env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$home/run" TMPDIR="$home" VARNELO_VOLUME_ROOTS= \
    QT_QPA_PLATFORM=offscreen LANG=zh_CN.UTF-8 TZ=Asia/Shanghai \
    "$tool" "$PWD/docs/images"
