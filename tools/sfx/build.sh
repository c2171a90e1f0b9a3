#!/bin/sh
# Builds the sound effect synthesiser and writes the effects into assets/Sounds/Se/.
# The output is deterministic: running this again rewrites identical files.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/assets/Sounds/Se"
bin="${TMPDIR:-/tmp}/bayline-sfx-synth.$$"
trap 'rm -f "$bin"' EXIT
${CXX:-g++} -std=c++20 -O2 -Wall -Wextra -Wpedantic -o "$bin" "$here/synth.cpp"
mkdir -p "$out"
"$bin" "$out"
