#!/usr/bin/env bash
# The main job: installs what is missing, builds Skyweave's programs, makes a
# small synthetic data set and runs the mosaic road and the point-source
# steps on it (scripts/demo-steps.sh tells the steps), then holds every
# check's figure against its limit (scripts/demo-summary.sh). The terminal
# shows one line per stage with its time and the summary; the build's output
# goes to demo-output/build.log, the summary also to demo-output/summary.txt.
# Exits non-zero when the build, a step or a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

out=demo-output
bin=build/bin
# The helper programs that make the data and measure the results.
harness_bin=build/harness

source scripts/stage-line.sh

rm -rf "$out"
mkdir -p "$out"
setup() {
  ./scripts/setup-deps.sh > "$out/setup-deps.log" 2>&1 || { cat "$out/setup-deps.log"; return 1; }
}
stage_line setup-deps "the build and run dependencies (Debian packages)" setup
build() {
  ./scripts/build-normal.sh programs > "$out/build.log" 2>&1 ||
    { tail -n 40 "$out/build.log"; echo "(the whole build output: $out/build.log)"; return 1; }
}
stage_line build "the programs, into $bin (output in $out/build.log)" build
exec ./scripts/demo-steps.sh "$bin" "$harness_bin" "$out"
