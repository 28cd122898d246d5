#!/usr/bin/env bash
# Installs what the tests need (skipping what is present), builds the test build under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-test/, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh
vx_install "${VX_BUILD_DEPS[@]}" pkg/libgtest-dev:libgtest-dev tmux:tmux \
  mkfs.fat:dosfstools mcopy:mtools fsstat:sleuthkit

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON -DVX_TESTS=ON
cmake --build build-test
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
