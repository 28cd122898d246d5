#!/usr/bin/env bash
# Installs what the tests need (skipping what is present), builds the test build under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

need=()
have() { command -v "$1" >/dev/null 2>&1; }
pkg() { dpkg -s "$1" >/dev/null 2>&1; }
have cmake     || need+=(cmake)
have g++       || need+=(g++)
have ninja     || need+=(ninja-build)
pkg libgtest-dev     || need+=(libgtest-dev)
pkg libncurses-dev   || need+=(libncurses-dev)
have tmux      || need+=(tmux)
have mkfs.fat  || need+=(dosfstools)
have mcopy     || need+=(mtools)
have fsstat    || need+=(sleuthkit)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${need[@]}"
fi

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON -DVX_TESTS=ON
cmake --build build-test
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
