#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up and builds everything (the program and every test) if needed,
# then runs every test.
#
#   scripts/test.sh [--sanitize] [ctest arguments ...]
#
# --sanitize: the same suite built with clang's AddressSanitizer (leak
# detection on) and UndefinedBehaviorSanitizer into build-asan/; any report
# fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
setup=()
if [ "${1:-}" = --sanitize ]; then
  shift
  dir=build-asan
  setup=(--sanitize)
  # Tests discovered at build time already run the instrumented programs.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
scripts/setup.sh "${setup[@]}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" "$@"
