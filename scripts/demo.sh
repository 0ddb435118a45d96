#!/usr/bin/env bash
# The main job: installs what is missing, builds Skyweave, makes a small
# synthetic data set (12 distorted 256x256 frames with stars, noise,
# uncertainty images and one cosmic-ray-like spike) and runs the mosaic
# road on it: refgrid derives the grid reference frame, tesswarp regrids
# every frame onto it with flux-conserving area overlap.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo

bin=build/bin
out=demo-output
rm -rf "$out"
mkdir -p "$out/warp"

echo "== synthetic data set"
"$bin/synthsky" "$out/data" 12

echo "== refgrid: grid reference frame"
"$bin/refgrid" -i "$out/data/frames.tbl" -o "$out/grf.tbl" -p 5 > "$out/refgrid.log"

echo "== tesswarp: regridding onto the grid"
"$bin/tesswarp" -id "$out/data/frames.lst" -iu "$out/data/uncs.lst" -fi "$out/grf.tbl" \
  -o "$out/warp/interp" -c cov -g "$out/warp/geom.tbl" > "$out/tesswarp.log"

echo
echo "Inputs:              $(pwd)/$out/data"
echo "Grid reference frame: $(pwd)/$out/grf.tbl"
echo "Regridded frames, coverage and uncertainty: $(pwd)/$out/warp"
echo "Geometry table:      $(pwd)/$out/warp/geom.tbl"
echo "Logs:                $(pwd)/$out/refgrid.log, $(pwd)/$out/tesswarp.log"
"$bin/fluxcheck" "$out/data/frames.lst" "$out/warp/interp" cov
