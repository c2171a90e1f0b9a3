#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing. (libdbus-1-dev is optional
# for the build: without it reminders show nowhere.)
set -euo pipefail
pkgs=(build-essential clang cmake ninja-build pkg-config
      libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev libgl1-mesa-dri
      libbullet-dev nlohmann-json3-dev libglm-dev libstb-dev libfreetype-dev
      fonts-mplus fonts-noto-cjk libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
      libfmt-dev libfast-float-dev  # number texts alike on every standard library
      libclang-rt-14-dev  # libFuzzer and the sanitizer runtimes of clang 14
      libvorbis-dev  # the sound effects are Ogg Vorbis (and tools/sfx encodes them)
      lld  # links the executable with identical code folding (without it: larger, still builds)
      libjpeg-dev zlib1g-dev  # tools/backgrounds and tools/icon write the pictures with them
      libdbus-1-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
