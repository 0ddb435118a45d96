#!/usr/bin/env bash
# Builds the fuzz targets with clang and the fuzzing engine in build-fuzz/
# (installing clang first when it is missing: only this build needs it),
# then runs one target for a while.
#
#   scripts/fuzz.sh build                  builds every target only
#   scripts/fuzz.sh <target> [seconds] [engine options...]
#
# Targets: tarn, namelist_pipeline, namelist_class, header_strings, point_table,
# offset_table, aimtune_inputs, map_file, prf_map, noisegauge_namelist, namelist_colorlink.
# The run starts from the committed seed corpus and keeps what it finds in
# build-fuzz/corpus/<target>/; a crashing input is written as
# build-fuzz/crash-<target>-*. Default run time: 300 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(tarn namelist_pipeline namelist_class header_strings point_table offset_table aimtune_inputs
         map_file prf_map noisegauge_namelist namelist_colorlink)

./scripts/setup-deps.sh
if ! command -v clang++ > /dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang
fi

if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DSKYWEAVE_FUZZ=ON \
    -DSKYWEAVE_BENCH=OFF > build-fuzz.configure.log 2>&1 || { cat build-fuzz.configure.log; exit 1; }
fi
cmake --build build-fuzz -j"${CMAKE_BUILD_PARALLEL_LEVEL:-8}" --target "${targets[@]/%/_fuzzer}"

target=${1:-build}
[ "$target" = build ] && exit 0
seconds=${2:-300}
shift $(( $# < 2 ? $# : 2 ))
corpus=build-fuzz/corpus/$target
mkdir -p "$corpus"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# CFITSIO's own leaks (fuzz/lsan.supp) are not the targets' to find.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp}
# Standard output is closed (-close_fd_mask=1): the programs' messages would
# only slow the run; the engine reports on standard error.
exec "build-fuzz/fuzz/${target}_fuzzer" -max_total_time="$seconds" -close_fd_mask=1 \
  -artifact_prefix="build-fuzz/crash-$target-" "$@" "$corpus" "fuzz/corpus/$target"
