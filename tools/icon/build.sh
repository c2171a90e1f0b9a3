#!/bin/sh
# Builds the icon painter (zlib: apt install zlib1g-dev) and writes the application icon into
# packaging/. The output is deterministic: running this again rewrites an identical file.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin="${TMPDIR:-/tmp}/bayline-paint-icon.$$"
trap 'rm -f "$bin"' EXIT
${CXX:-clang++} -std=c++20 -O2 -Wall -Wextra -Wpedantic -isystem /usr/include/stb -o "$bin" "$here/paint_icon.cpp" -lz
"$bin" "$root/packaging/bayline.png" 256
