#!/usr/bin/env bash
# Builds Skyweave and runs every test: once in the normal build, once in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer. Both builds
# treat compiler warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh

# The main job's build folder and configuration: after ./scripts/demo.sh
# only the tests are left to compile here.
./scripts/build-normal.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
./scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DSKYWEAVE_SANITIZE=ON -DSKYWEAVE_BENCH=OFF \
  -DSKYWEAVE_WERROR=ON
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
