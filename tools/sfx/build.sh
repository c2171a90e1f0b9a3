#!/bin/sh
# Builds the sound effect synthesiser and writes the effects into assets/Sounds/Se/ as Ogg
# Vorbis (libvorbisenc: apt install libvorbis-dev). The output is deterministic: running this
# again rewrites identical files.
#
#   tools/sfx/build.sh          the shipped .ogg files
#   tools/sfx/build.sh --wav    the 16-bit WAVs they are encoded from, into a folder of their
#                               own (printed), for comparing
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/assets/Sounds/Se"
bin="${TMPDIR:-/tmp}/bayline-sfx-synth.$$"
trap 'rm -f "$bin"' EXIT
# shellcheck disable=SC2046
${CXX:-g++} -std=c++20 -O2 -Wall -Wextra -Wpedantic -o "$bin" "$here/synth.cpp" $(pkg-config --cflags --libs vorbisenc vorbis ogg)
if [ "${1:-}" = "--wav" ]; then
  out=$(mktemp -d "${TMPDIR:-/tmp}/bayline-sfx-wav.XXXXXX")
  "$bin" --wav "$out"
  exit 0
fi
mkdir -p "$out"
rm -f "$out"/*.wav
"$bin" "$out"
