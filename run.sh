#!/usr/bin/env bash
# Builds VORBIX (release build in build/) and starts it with the given arguments; with no
# image it starts on the embedded demo disk.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
source "$top/deps.sh"
vx_install "${VX_BUILD_DEPS[@]}" >&2
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" >&2
exec "$top/build/vorbix" "$@"
