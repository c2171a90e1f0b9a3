#!/bin/sh
# Builds the picture painter (libjpeg and zlib: apt install libjpeg-dev zlib1g-dev) and writes
# the backgrounds, their thumbnails and the ground texture into assets/. The output is
# deterministic: running this again rewrites identical files.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin="${TMPDIR:-/tmp}/bayline-paint.$$"
trap 'rm -f "$bin"' EXIT
${CXX:-clang++} -std=c++20 -O2 -Wall -Wextra -Wpedantic -isystem /usr/include/stb -o "$bin" "$here/paint.cpp" -ljpeg -lz
"$bin" "$root/assets"
