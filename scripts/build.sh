#!/usr/bin/env bash
# Configures and builds one build tree:
#   build.sh <dir> [cmake options...] [-- target...]
# Without targets it builds everything.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
options=() targets=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
[ $# -gt 0 ] && shift
for t in "$@"; do targets+=(--target "$t"); done
cmake -S . -B "$dir" "${options[@]}" > "$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log"; exit 1; }
# CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the jobs (a shared machine).
cmake --build "$dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
