#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build and the tests need (only those that
# are missing), then configures and builds into build/: the given CMake
# targets, or everything (the program and every test) without any.
#
#   scripts/setup.sh [--sanitize] [target ...]
#
# --sanitize: the build with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, into build-asan/ (also installs clang and its
# sanitizer runtime, scripts/packages.d/sanitize.list).
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=0
if [ "${1:-}" = --sanitize ]; then
  sanitize=1
  shift
fi
lists=(scripts/packages.d/*.txt)
((sanitize)) && lists+=(scripts/packages.d/sanitize.list)

mapfile -t wanted < <(cat "${lists[@]}" | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build_type="${VAULTORA_BUILD_TYPE:-RelWithDebInfo}"
if ((sanitize)); then
  dir=build-asan
  configure=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DVAULTORA_SANITIZE=ON)
else
  dir=build
  configure=()
fi
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "${configure[@]}"
fi
cmake --build "$dir" -j"$(nproc)" ${1:+--target "$@"}
