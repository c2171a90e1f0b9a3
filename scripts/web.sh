#!/usr/bin/env bash
# The browser build: WebAssembly + WebGL2, for desktop and phone browsers.
#
#   bash scripts/web.sh          installs what is missing, builds the page into build/web/
#   bash scripts/web.sh test     builds, then plays the first levels in headless Chromium and
#                                checks the screenshots and the event log
#   bash scripts/web.sh serve    builds, then serves build/web/ on http://127.0.0.1:8080/
#
# Debian's emscripten ships none of SDL2, SDL2_mixer, FreeType, Bullet, libogg or libvorbis (the
# sound effects are Ogg Vorbis) for the browser: their Debian source packages are built once
# with emcmake into $BAYLINE_WEB_CACHE (default ~/.cache/bayline-web), outside the repository.
# The sources come through a source list of our own (made from the system's Debian entries);
# the system's apt sources are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=${1:-build}
case "$mode" in build | test | serve) ;; *) echo "usage: bash scripts/web.sh [build|test|serve]" >&2; exit 2 ;; esac

cache=${BAYLINE_WEB_CACHE:-$HOME/.cache/bayline-web}
prefix=$cache/prefix
jobs=${BAYLINE_WEB_JOBS:-6}
mkdir -p "$cache"

# --- Debian packages -------------------------------------------------------------------------
pkgs=(emscripten binaryen chromium fonttools libfmt-dev libfast-float-dev dpkg-dev xz-utils
      cmake ninja-build pkg-config nlohmann-json3-dev libglm-dev libstb-dev libcli11-dev
      fonts-mplus fonts-noto-cjk brotli)
command -v node >/dev/null || pkgs+=(nodejs)
command -v npm >/dev/null || pkgs+=(npm)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "web: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Emscripten's JavaScript tools find Debian's acorn here.
export NODE_PATH=/usr/share/nodejs

# --- The libraries, built once -----------------------------------------------------------------
apt_opts=(-o "Dir::Etc::sourcelist=$cache/apt/sources.list" -o Dir::Etc::sourceparts=/nonexistent
          -o "Dir::State::Lists=$cache/apt/lists" -o "Dir::Cache=$cache/apt/cache"
          -o APT::Sandbox::User=root -q)

source_list() {
  # deb-src twins of the system's Debian entries, one-line or deb822 form.
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'BEGIN { RS = ""; FS = "\n" }
           { t = u = s = c = k = ""
             for (i = 1; i <= NF; i++) {
               if ($i ~ /^Types:/) t = $i; else if ($i ~ /^URIs:/) u = $i; else if ($i ~ /^Suites:/) s = $i
               else if ($i ~ /^Components:/) c = $i; else if ($i ~ /^Signed-By:/) k = $i }
             if (t !~ /deb/ || u == "" || k !~ /debian-archive/) next
             sub(/^URIs:[ ]*/, "", u); sub(/^Suites:[ ]*/, "", s); sub(/^Components:[ ]*/, "", c); sub(/^Signed-By:[ ]*/, "", k)
             n = split(s, ss, " ")
             for (j = 1; j <= n; j++) printf "deb-src [signed-by=%s] %s %s %s\n", k, u, ss[j], c }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      if [ -f "$f" ]; then grep -hE '^deb +[^ ]*debian' "$f" | sed 's/^deb /deb-src /' || true; fi
    done
  } | sort -u
}

src_dir() { find "$cache/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | sort | tail -1; }

# Each source package is fetched once; one added to this list is fetched on the next run.
sources=(bullet libsdl2 libsdl2-mixer freetype libogg libvorbis)
fetch_sources() {
  local missing=() p
  mkdir -p "$cache/src"
  for p in "${sources[@]}"; do [ -n "$(src_dir "$p")" ] || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return
  mkdir -p "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial" "$cache/src"
  source_list > "$cache/apt/sources.list"
  if [ ! -s "$cache/apt/sources.list" ]; then
    echo "web: no Debian entry in /etc/apt/sources* to take the library sources from" >&2
    exit 3
  fi
  echo "web: fetching the sources of ${missing[*]} (apt-get source, list in $cache/apt/sources.list)"
  apt-get "${apt_opts[@]}" update
  (cd "$cache/src" && apt-get "${apt_opts[@]}" source "${missing[@]}")
}

build_lib() {  # name source-package cmake-options...
  local name=$1 pkg=$2
  shift 2
  [ -f "$prefix/.$name" ] && return
  local src
  src=$(src_dir "$pkg")
  [ -n "$src" ] || { echo "web: no unpacked source for $pkg in $cache/src" >&2; exit 3; }
  echo "web: building $name for the browser from $(basename "$src")"
  rm -rf "$cache/build/$name"
  mkdir -p "$cache/build"
  emcmake cmake -S "$src" -B "$cache/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" > "$cache/build/$name.configure.log" 2>&1 ||
    { tail -30 "$cache/build/$name.configure.log"; exit 3; }
  cmake --build "$cache/build/$name" -j"$jobs" > "$cache/build/$name.build.log" 2>&1 ||
    { tail -30 "$cache/build/$name.build.log"; exit 3; }
  cmake --install "$cache/build/$name" > /dev/null
  touch "$prefix/.$name"
}

fetch_sources
mkdir -p "$prefix/include"
build_lib sdl2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
build_lib sdl2_mixer libsdl2-mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF \
  -DSDL2MIXER_WAVE=ON -DSDL2MIXER_INSTALL=ON -DSDL2_DIR="$prefix/lib/cmake/SDL2"
# The engine decodes the Ogg Vorbis effects itself with libvorbisfile (SDL2_mixer's Vorbis stays off).
# (CMake's type size checks cannot read an emscripten binary: libogg is told wasm32's sizes.)
sizes=()
for t in INT16:2 UINT16:2 U_INT16:2 SHORT:2 INT32:4 UINT32:4 U_INT32:4 INT:4 LONG:4 INT64:8 LONG_LONG:8; do
  sizes+=("-DHAVE_${t%%:*}_SIZE=TRUE" "-D${t%%:*}_SIZE=${t#*:}")
done
build_lib ogg libogg -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF "${sizes[@]}"
build_lib vorbis libvorbis -DOGG_ROOT="$prefix" -DBUILD_TESTING=OFF
build_lib freetype freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build_lib bullet bullet -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
  -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
  -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=OFF
# The header-only libraries come from the host's Debian packages.
for h in nlohmann glm stb CLI fmt fast_float; do
  ln -sfn "/usr/include/$h" "$prefix/include/$h"
done

# --- The game --------------------------------------------------------------------------------
out=$root/build/web
cmake --preset web -DBAYLINE_WEB_PREFIX="$prefix" > /dev/null
cmake --build --preset web -j"$jobs"
# The assets, fonts cut down to the glyphs the game draws, packed beside the page.
/usr/bin/python3 tools/web/pack_assets.py "$root" "$out/stage"
/usr/bin/python3 /usr/share/emscripten/tools/file_packager.py "$out/index.data" \
  --preload "$out/stage/assets@/assets" "$out/stage/fonts@/fonts" --js-output="$out/index.data.js" > /dev/null
size_report() {
  local total=0 gz=0 br=0 f s g b
  for f in index.html index.js index.wasm index.data index.data.js; do
    s=$(stat -c %s "$out/$f")
    g=$(gzip -9 -c "$out/$f" | wc -c)
    b=$(brotli -q 11 -c "$out/$f" | wc -c)
    printf 'web:   %-14s %9d bytes, gzip %9d, brotli %9d\n' "$f" "$s" "$g" "$b"
    total=$((total + s)); gz=$((gz + g)); br=$((br + b))
  done
  printf 'web:   %-14s %9d bytes, gzip %9d, brotli %9d\n' "download" "$total" "$gz" "$br"
}
echo "web: the page is in build/web/ (index.html):"
size_report

[ "$mode" = build ] && exit 0
if [ "$mode" = serve ]; then
  echo "web: serving build/web/ on http://127.0.0.1:8080/ (Ctrl-C stops)"
  exec /usr/bin/python3 -m http.server 8080 --bind 127.0.0.1 --directory "$out"
fi

# --- The test in headless Chromium ------------------------------------------------------------
# The desktop build's event log of the same run, to compare byte for byte.
bash scripts/deps.sh
cmake --preset release > /dev/null
cmake --build --preset release -j"$jobs" --target bayline
results=$out/test
rm -rf "$results" && mkdir -p "$results"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy BAYLINE_LOG=warning ./build/release/bayline --headless \
  --autoplay 10 --seed 1 --data-dir "$results/native-data" --events "$results/native-autoplay-10-seed-1.jsonl"
if [ ! -d "$cache/node/node_modules/playwright-core" ]; then
  echo "web: installing playwright-core (npm) into $cache/node"
  mkdir -p "$cache/node"
  npm install --prefix "$cache/node" --no-audit --no-fund --silent playwright-core@1
fi
NODE_PATH="$cache/node/node_modules" node web/test.cjs "$out" "$results" "$results/native-autoplay-10-seed-1.jsonl"
