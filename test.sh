#!/usr/bin/env bash
# Installs what the tests need (skipping what is present), then builds and runs every test
# twice: the test build under AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer in build-test/, and the Release build that users run in build-release/.
# Warnings are errors here, and the benchmarks are built so that they cannot rot.
# CXX=clang++ ./test.sh does the same with clang, in build-test-clang/ and build-release-clang/.
# A third stage builds the fuzz targets with clang in build-fuzz/ and runs each one a
# fixed number of times over its seeds and regression inputs.
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh
vx_install "${VX_BUILD_DEPS[@]}" pkg/libgtest-dev:libgtest-dev tmux:tmux \
  mkfs.fat:dosfstools mcopy:mtools fsstat:sleuthkit rsvg-convert:librsvg2-bin python3:python3 \
  groff:groff-base man:man-db dpkg-shlibdeps:dpkg-dev lintian:lintian \
  pkg/exfatprogs:exfatprogs pkg/ntfs-3g:ntfs-3g pkg/e2fsprogs:e2fsprogs qemu-img:qemu-utils \
  pkg/fdisk:fdisk sgdisk:gdisk qemu-nbd:qemu-utils strace:strace ewfacquire:ewf-tools \
  dsktrans:libdsk-utils xmllint:libxml2-utils

suffix=""
[[ "${CXX:-}" == *clang* ]] && suffix="-clang"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for build in "build-test$suffix:-DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON" \
             "build-release$suffix:-DCMAKE_BUILD_TYPE=Release"; do
  dir=${build%%:*}
  # shellcheck disable=SC2086
  cmake -S . -B "$dir" -G Ninja ${build#*:} -DVX_WERROR=ON -DVX_TESTS=ON -DVX_BENCH=ON
  cmake --build "$dir"
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
done

# ---- stage 3: the fuzz targets (tests/fuzz), built with clang's libFuzzer ----
vx_install clang++:clang pkg/libclang-rt-dev:libclang-rt-dev
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_FUZZ=ON -DVX_WERROR=ON
cmake --build build-fuzz --target fuzz
tests/fuzz/fuzz.sh build-fuzz check
# ---- end of stage 3 ----
