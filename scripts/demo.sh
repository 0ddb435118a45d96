#!/usr/bin/env bash
# The main job: installs what is missing, builds Skyweave, makes a small
# synthetic data set (12 distorted 256x256 frames with stars, noise,
# uncertainty images, one cosmic-ray-like spike, 20 single-pixel hits and a
# background offset of up to +-5 in every frame) and runs the mosaic road on
# it: refgrid derives the grid reference frame; a levelling pass regrids the
# frames, seamlevel solves their background offsets from the overlaps and
# writes the levelled frames, on which the rest of the road runs: tesswarp
# regrids every levelled frame onto the grid with flux-conserving area overlap,
# tesssum co-adds the regridded frames into six tiles of the grid with
# inverse-variance weights, coverage and uncertainty, and tesscull compares
# the regridded frames at every grid pixel and writes their deviation images;
# tesspaircull negates the detections that no other frame shares; tessveto
# turns the frames' own masks into rejection masks; tessjoin
# joins the image, coverage and uncertainty tiles into the three final
# mosaics, and noisegauge measures the noise of a frame and of the mosaic.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo

bin=build/bin
out=demo-output
rm -rf "$out"
mkdir -p "$out/warp" "$out/cull" "$out/sum" "$out/noise" "$out/veto"

echo "== synthetic data set"
"$bin/synthsky" "$out/data" 12

echo "== refgrid: grid reference frame"
"$bin/refgrid" -i "$out/data/frames.tbl" -o "$out/grf.tbl" -p 5 > "$out/refgrid.log"

echo "== levelling: background offsets of the frames (tesswarp, seamlevel)"
mkdir -p "$out/level/warp"
"$bin/tesswarp" -id "$out/data/frames.lst" -iu "$out/data/uncs.lst" -fi "$out/grf.tbl" \
  -o "$out/level/warp/interp" > "$out/level/tesswarp.log"
# Medians (-q): stars shape each regridded frame differently.
"$bin/seamlevel" -q -sb 3 -st 3 -i "$out/level/warp/interp_frames.lst" \
  -d "$out/data/frames.lst" -u "$out/level/warp/interp_uncs.lst" \
  -t "$out/level/offsets.tbl" -o "$out/level/lvl" > "$out/level/seamlevel.log"
sed 's|^.*/|'"$out"'/level/lvl_|' "$out/data/frames.lst" > "$out/level/frames.lst"

echo "== tesswarp: regridding the levelled frames onto the grid"
"$bin/tesswarp" -id "$out/level/frames.lst" -iu "$out/data/uncs.lst" -fi "$out/grf.tbl" \
  -o "$out/warp/interp" -c cov -g "$out/warp/geom.tbl" > "$out/tesswarp.log"

echo "== tesssum: co-addition into tiles"
# The coverage list in the geometry table's row order (its last column names
# the regridded frames), and tiles that cut the grid into 3 x 2.
awk '!/^[|\\]/ && NF >= 6 { sub(/\.fits$/, "_cov.fits", $6); print dir $6 }' \
  dir="$out/warp/" "$out/warp/geom.tbl" > "$out/sum/covs.lst"
naxis() { awk -v key="$1" '$2 == key { print $4 }' "$out/grf.tbl"; }
"$bin/tesssum" -f "$out/grf.tbl" -g "$out/warp/geom.tbl" -u "$out/warp/interp_uncs.lst" -uu \
  -c "$out/sum/covs.lst" -tu "$out/sum/unc_tiles.lst" -to "$out/sum/tiles.tbl" \
  -ti "$out/sum/tiles.map" -tx $(( $(naxis NAXIS1) / 3 )) -ty $(( $(naxis NAXIS2) / 2 )) \
  -o "$out/sum/mosaic" > "$out/tesssum.log"

echo "== tesscull: outliers of the regridded frames"
# High outliers only: the hits are high, and a large lower threshold keeps
# low outliers out of the later maps.
sed 's|/warp/interp_lvl_\(frame_[0-9]*\)\.fits$|/cull/\1_dev.fits|' "$out/warp/interp_frames.lst" \
  > "$out/cull/devs.lst"
"$bin/tesscull" -f "$out/grf.tbl" -g "$out/warp/geom.tbl" -u "$out/warp/interp_uncs.lst" \
  -l "$out/cull/devs.lst" -st 5 -sb 100 -qa "$out/cull/qa.txt" > "$out/tesscull.log"
echo "QA: $(tr '\n' ' ' < "$out/cull/qa.txt")"
"$bin/hitcheck" "$out/data/hits.tbl" "$out/cull/devs.lst" 5

echo "== tesspaircull: dual outliers, detections no other frame shares"
sed 's|_dev\.fits$|_dual.fits|' "$out/cull/devs.lst" > "$out/cull/duals.lst"
"$bin/tesspaircull" -f "$out/grf.tbl" -g "$out/cull/devs.lst" -mi 1 -l "$out/cull/duals.lst" \
  > "$out/tesspaircull.log"
echo "Dual outliers: $(awk '/^total masks = /{n += $4} END {print n + 0}' "$out/tesspaircull.log")"
"$bin/hitcheck" "$out/data/hits.tbl" "$out/cull/duals.lst" 5

echo "== tessveto: rejection masks from the frames' own masks"
# Masks alone: the masks flag every second injected hit in bit 0.
"$bin/tessveto" -id "$out/data/frames.lst" -im "$out/data/masks.lst" -bm 0 \
  -o "$out/veto/rmask" > "$out/tessveto.log"
echo "Rejected pixels per bit (Stat.tbl):" \
  "$(awk '!/^[|\\]/ { printf "bit %d: %d  ", $1, $2 }' "$out/veto/Stat.tbl")"

echo "== tessjoin: the image, coverage and uncertainty mosaics"
# The coverage tiles are named like the image tiles of the tiles list.
sed 's/_Image\.fits$/_Cov.fits/' "$out/sum/mosaic_Tiles_List" > "$out/sum/cov_tiles.lst"
"$bin/tessjoin" -f "$out/grf.tbl" -g "$out/sum/tiles.tbl" -c "$out/sum/cov_tiles.lst" \
  -o "$out/mosaic.fits" > "$out/tessjoin.log"
"$bin/tessjoin" -f "$out/grf.tbl" -g "$out/sum/cov_tiles.lst" -o "$out/mosaic_cov.fits" \
  >> "$out/tessjoin.log"
"$bin/tessjoin" -f "$out/grf.tbl" -g "$out/sum/unc_tiles.lst" -o "$out/mosaic_unc.fits" \
  >> "$out/tessjoin.log"

# A keyword's value from a FITS header (80-character cards, no line ends).
card() { head -c 28800 "$1" | fold -w 80 | sed -n "s/^$2 *= *\([^ /]*\).*/\1/p" | head -n 1; }

echo "== noisegauge: noise and signal-to-noise images"
# The data scale (Sn) in boxes: 32 x 32 on one input frame (injected noise
# sigma 2), five boxes a side on the mosaic, whose sides must be whole
# multiples of the box.
ng() { "$bin/noisegauge" -den 2 -a build/ancillary "$@" >> "$out/noisegauge.log"; }
: > "$out/noisegauge.log"
first=$(head -n 1 "$out/level/frames.lst")
ng -sx 32 -sy 32 -i "$first" -o "$out/noise/frame_snr.fits" -on "$out/noise/frame_noise.fits"
"$bin/noisecheck" "$out/noise/frame_noise.fits"
echo "(the frames' injected noise sigma: 2)"
mx=$(card "$out/mosaic.fits" NAXIS1) my=$(card "$out/mosaic.fits" NAXIS2)
ng -sx $(( mx / 5 )) -sy $(( my / 5 )) -i "$out/mosaic.fits" \
  -o "$out/mosaic_snr.fits" -on "$out/mosaic_noise.fits"
"$bin/noisecheck" "$out/mosaic_noise.fits" "$out/mosaic_snr.fits" "$out/data/stars.tbl"

echo
echo "Inputs:              $(pwd)/$out/data"
echo "Levelled frames and offsets: $(pwd)/$out/level (offsets.tbl)"
echo "Grid reference frame: $(pwd)/$out/grf.tbl"
echo "Regridded frames, coverage and uncertainty: $(pwd)/$out/warp"
echo "Geometry table:      $(pwd)/$out/warp/geom.tbl"
echo "Tile table:          $(pwd)/$out/sum/tiles.tbl"
echo "Deviation images:    $(pwd)/$out/cull (listed in devs.lst)"
echo "Dual-outlier images: $(pwd)/$out/cull (listed in duals.lst)"
echo "Rejection masks:     $(pwd)/$out/veto (with Stat.tbl)"
echo "Tiles written:"
sed 's/^/  /' "$out/sum/mosaic_Tiles_List"
echo "Mosaic:              $(pwd)/$out/mosaic.fits"
echo "Coverage mosaic:     $(pwd)/$out/mosaic_cov.fits"
echo "Uncertainty mosaic:  $(pwd)/$out/mosaic_unc.fits"
echo "Noise and S/N of the mosaic: $(pwd)/$out/mosaic_noise.fits, $(pwd)/$out/mosaic_snr.fits"
echo "Logs:                $(pwd)/$out/refgrid.log, $(pwd)/$out/tesswarp.log, $(pwd)/$out/tesssum.log,"
echo "                     $(pwd)/$out/tesscull.log, $(pwd)/$out/tesspaircull.log, $(pwd)/$out/tessjoin.log,"
echo "                     $(pwd)/$out/noisegauge.log, $(pwd)/$out/tessveto.log"
echo "Mosaic $(card "$out/mosaic.fits" NAXIS1) x $(card "$out/mosaic.fits" NAXIS2) pixels," \
  "MEDCOV $(card "$out/mosaic.fits" MEDCOV)"
"$bin/fluxcheck" "$out/level/frames.lst" "$out/warp/interp" cov
"$bin/levelcheck" "$out/data/offsets.tbl" "$out/level/offsets.tbl" \
  "$out/level/warp/interp_frames.lst" "$out/warp/interp_frames.lst"

echo "== tesscarve: the final mosaic cut back onto the frames"
# Image mode over the synthetic set's multi-frame table; the median of
# frame - cut is the frame's background against the mosaic's.
mkdir -p "$out/cut"
"$bin/tesscarve" -f "$out/data/frames.tbl" -i "$out/mosaic.fits" -o "$out/cut/cut" \
  -g "$out/cut/geom.tbl" > "$out/tesscarve.log"
awk '{ printf "%s/cut/cut_%04d_mosaic.fits\n", dir, NR - 1 }' dir="$out" \
  "$out/data/frames.lst" > "$out/cut/cuts.lst"
"$bin/cutcheck" "$out/data/frames.lst" "$out/cut/cuts.lst"
echo "Cut frames:          $(pwd)/$out/cut (geom.tbl)"
