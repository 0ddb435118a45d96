#!/usr/bin/env bash
# The main job: installs what is missing, builds Skyweave, makes a small
# synthetic data set (12 distorted 256x256 frames with stars, noise,
# uncertainty images, one cosmic-ray-like spike, 20 single-pixel hits and a
# background offset of up to +-5 in every frame, headers whose pointing misses
# the truth by about 1 arcsec, and the frames' source tables) and runs the
# mosaic road on it: aimtune refines the frames' pointing against the star
# list (absolute mode) and every regridding pass applies it; refgrid derives
# the grid reference frame; a levelling pass regrids the frames, seamlevel solves their background offsets from the overlaps and
# writes the levelled frames, on which the rest of the road runs: tesswarp
# regrids every levelled frame onto the grid with flux-conserving area overlap,
# tesssum co-adds the regridded frames into six tiles of the grid with
# inverse-variance weights, coverage and uncertainty, and tesscull compares
# the regridded frames at every grid pixel and writes their deviation images;
# tesspaircull negates the detections that no other frame shares; tessjoin
# joins the image, coverage and uncertainty tiles into the three mosaics
# before rejection; tessveto turns the frames' own masks and the outlier maps
# into rejection masks, tessback repairs the regridded frames where the
# rejected pixels landed, and tesssum and tessjoin run again on the repaired
# frames for the final mosaics; noisegauge measures the noise of a frame and
# of the mosaic. Last come the point-source steps on the levelled frames:
# starfit fits the injected stars (tile_map mode), tilelink writes the
# detection map for a second starfit run (tile_link mode, the same rows),
# and starpaint subtracts the fitted stars from the frames.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo

bin=build/bin
harness=build/harness
out=demo-output
rm -rf "$out"
mkdir -p "$out/warp" "$out/cull" "$out/sum" "$out/noise" "$out/veto"

echo "== synthetic data set"
"$harness/synthsky" "$out/data" 12

# ---- Pointing refinement (aimtune) ----
# The headers carry a seeded pointing error of about 1 arcsec; aimtune
# refines every frame against synthsky's star list (absolute mode) and writes
# the refined-pointing keywords into the headers, which every tesswarp pass
# below applies (-r). aimtune writes QAlogfile.txt into its working folder,
# so it runs in its own with lists that name the files in full.
echo "== aimtune: refined pointing of the frames against the absolute star list"
mkdir -p "$out/aimtune"
top=$(pwd)
sed "s|^|$top/|" "$out/data/frames.lst" > "$out/aimtune/frames.lst"
sed "s|^|$top/|" "$out/data/tables.lst" > "$out/aimtune/tables.lst"
(cd "$out/aimtune" && "$top/$bin/aimtune" -f1 frames.lst -f2 tables.lst \
  -f3 "$top/$out/data/field_grf.tbl" -f4 "$top/$out/data/abs.lst" -a "$top/build/ancillary" \
  -sr 10 -o refined.tbl -ot shifts.tbl -qa > aimtune.log)
"$harness/pointcheck" "$out/data/frames.lst" "$out/data/pointing_truth.tbl" \
  "$out/aimtune/QAlogfile.txt"
# ---- end of pointing refinement ----

echo "== refgrid: grid reference frame"
"$bin/refgrid" -i "$out/data/frames.tbl" -o "$out/grf.tbl" -p 5 > "$out/refgrid.log"

echo "== levelling: background offsets of the frames (tesswarp, seamlevel)"
mkdir -p "$out/level/warp"
"$bin/tesswarp" -r -id "$out/data/frames.lst" -iu "$out/data/uncs.lst" -fi "$out/grf.tbl" \
  -o "$out/level/warp/interp" > "$out/level/tesswarp.log"
# Medians (-q): stars shape each regridded frame differently.
"$bin/seamlevel" -q -sb 3 -st 3 -i "$out/level/warp/interp_frames.lst" \
  -d "$out/data/frames.lst" -u "$out/level/warp/interp_uncs.lst" \
  -t "$out/level/offsets.tbl" -o "$out/level/lvl" > "$out/level/seamlevel.log"
sed 's|^.*/|'"$out"'/level/lvl_|' "$out/data/frames.lst" > "$out/level/frames.lst"

echo "== tesswarp: regridding the levelled frames onto the grid"
"$bin/tesswarp" -r -id "$out/level/frames.lst" -iu "$out/data/uncs.lst" -fi "$out/grf.tbl" \
  -o "$out/warp/interp" -c cov -g "$out/warp/geom.tbl" > "$out/tesswarp.log"

echo "== tesssum: co-addition into tiles (-p: the pipeline header extras)"
# The coverage list in the geometry table's row order (its last column names
# the regridded frames), and tiles that cut the grid into 3 x 2.
awk '!/^[|\\]/ && NF >= 6 { sub(/\.fits$/, "_cov.fits", $6); print dir $6 }' \
  dir="$out/warp/" "$out/warp/geom.tbl" > "$out/sum/covs.lst"
naxis() { awk -v key="$1" '$2 == key { print $4 }' "$out/grf.tbl"; }
"$bin/tesssum" -p -f "$out/grf.tbl" -g "$out/warp/geom.tbl" -u "$out/warp/interp_uncs.lst" -uu \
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
"$harness/hitcheck" "$out/data/hits.tbl" "$out/cull/devs.lst" 5

echo "== tesspaircull: dual outliers, detections no other frame shares"
sed 's|_dev\.fits$|_dual.fits|' "$out/cull/devs.lst" > "$out/cull/duals.lst"
"$bin/tesspaircull" -f "$out/grf.tbl" -g "$out/cull/devs.lst" -mi 1 -l "$out/cull/duals.lst" \
  > "$out/tesspaircull.log"
echo "Dual outliers: $(awk '/^total masks = /{n += $4} END {print n + 0}' "$out/tesspaircull.log")"
"$harness/hitcheck" "$out/data/hits.tbl" "$out/cull/duals.lst" 5

echo "== tessjoin: the image, coverage and uncertainty mosaics"
# The coverage tiles are named like the image tiles of the tiles list.
sed 's/_Image\.fits$/_Cov.fits/' "$out/sum/mosaic_Tiles_List" > "$out/sum/cov_tiles.lst"
"$bin/tessjoin" -f "$out/grf.tbl" -g "$out/sum/tiles.tbl" -c "$out/sum/cov_tiles.lst" \
  -o "$out/mosaic.fits" > "$out/tessjoin.log"
"$bin/tessjoin" -f "$out/grf.tbl" -g "$out/sum/cov_tiles.lst" -o "$out/mosaic_cov.fits" \
  >> "$out/tessjoin.log"
"$bin/tessjoin" -f "$out/grf.tbl" -g "$out/sum/unc_tiles.lst" -o "$out/mosaic_unc.fits" \
  >> "$out/tessjoin.log"

# ---- Depth: tessveto's coverage map ----
# tessdepth counts the frames with a valid value at every grid pixel (no
# co-addition) into tiles of the same tiling; tessjoin joins them into the
# depth mosaic, tessveto's coverage map.
echo "== tessdepth, tessjoin: the depth mosaic"
mkdir -p "$out/depth"
"$bin/tessdepth" -p -f "$out/grf.tbl" -g "$out/warp/geom.tbl" -to "$out/depth/tiles.tbl" \
  -tx $(( $(naxis NAXIS1) / 3 )) -ty $(( $(naxis NAXIS2) / 2 )) -o "$out/depth/covg" \
  > "$out/tessdepth.log"
"$bin/tessjoin" -f "$out/grf.tbl" -g "$out/depth/tiles.tbl" -o "$out/depth.fits" \
  >> "$out/tessjoin.log"
# ---- end of depth ----

# ---- Outlier rejection and the final mosaics (tessveto's map stages) ----
# The mosaics above are the "before rejection" images; tessdepth's depth
# mosaic is tessveto's coverage map.
echo "== tessveto: rejection masks from the frames' masks and the outlier maps"
# Settings of the end-to-end check; the masks flag every second injected
# hit in bit 0 (the RH bit), the maps the rest (MO and DU bits).
"$bin/tessveto" -id "$out/level/frames.lst" -im "$out/data/masks.lst" -bm 0 \
  -io "$out/cull/devs.lst" -dd "$out/cull/duals.lst" -cm "$out/depth.fits" -cl 2 \
  -t 0.5 -tt 5 -tb 5 -ro -o "$out/veto/rmask" > "$out/tessveto.log"
echo "Rejected pixels per bit (Stat.tbl):" \
  "$(awk '!/^[|\\]/ { printf "bit %d: %d  ", $1, $2 }' "$out/veto/Stat.tbl")"
sed 's|^.*/\(lvl_frame_[0-9]*\)\.fits$|'"$out"'/veto/\1_rmask.fits|' "$out/level/frames.lst" \
  > "$out/veto/rmasks.lst"
# A mask value above 5 carries the MO and DU bits (2 + 4).
"$harness/hitcheck" "$out/data/hits.tbl" "$out/veto/rmasks.lst" 5 |
  sed 's/with a deviation above 5/flagged as multiframe and dual outliers/; s/, negative: [0-9]*//'

echo "== tessback: the regridded frames repaired where rejected pixels landed"
# The RH, MO and DU bits (1 + 2 + 4) reject; only the regridded pixels that
# rejected input pixels reached are integrated again.
mkdir -p "$out/back" "$out/sum2" "$out/final"
"$bin/tessback" -id "$out/level/frames.lst" -ii "$out/warp/geom.tbl" -ci "$out/sum/covs.lst" \
  -ud "$out/data/uncs.lst" -ui "$out/warp/interp_uncs.lst" -ri "$out/veto/rmasks.lst" -rm 7 \
  -o "$out/back/back" -l "$out/back/frames.lst" > "$out/tessback.log"
echo "Repaired frames:   $(pwd)/$out/back (listed in frames.lst)"
sed 's/\.fits$/_covg.fits/' "$out/back/frames.lst" > "$out/sum2/covs.lst"
sed 's|^.*/|'"$out"'/back/back_unc_|' "$out/data/uncs.lst" > "$out/sum2/uncs.lst"

echo "== tesswarpflag, tesssumflag, tessjoinflag: the rejection masks on the grid"
# The masks carry no pointing of their own: the levelled frames give it.
mkdir -p "$out/flag"
"$bin/tesswarpflag" -i "$out/veto/rmasks.lst" -b "$out/level/frames.lst" -fi "$out/grf.tbl" \
  -o "$out/flag/flag" -g "$out/flag/geom.tbl" > "$out/tesswarpflag.log"
# One 16-bit mask per tile with the RH, MO and DU bits (1 + 2 + 4) wherever
# any frame carries them.
"$bin/tesssumflag" -f "$out/grf.tbl" -g "$out/flag/geom.tbl" -b 7 -o "$out/flag/cube" -sp "$out/flag/rmask" \
  -mn 1 -mf 0 -to "$out/flag/tiles.tbl" -ti "$out/flag/tiles.map" \
  -tx $(( $(naxis NAXIS1) / 3 )) -ty $(( $(naxis NAXIS2) / 2 )) > "$out/tesssumflag.log"
"$bin/tessjoinflag" -f "$out/grf.tbl" -g "$out/flag/tiles.tbl" -o "$out/flag/rmask_mosaic.fits" \
  > "$out/tessjoinflag.log"
echo "Rejection-mask mosaic: $(pwd)/$out/flag/rmask_mosaic.fits"
echo "GRF pixels per rejection bit (RH, MO, DU): $("$harness/bitcount" "$out/flag/rmask_mosaic.fits" 3)"

echo "== tesssum, tessjoin again: the final mosaics from the repaired frames"
"$bin/tesssum" -p -f "$out/grf.tbl" -g "$out/back/frames.lst" -u "$out/sum2/uncs.lst" -uu \
  -c "$out/sum2/covs.lst" -tu "$out/sum2/unc_tiles.lst" -to "$out/sum2/tiles.tbl" \
  -ti "$out/sum2/tiles.map" -tx $(( $(naxis NAXIS1) / 3 )) -ty $(( $(naxis NAXIS2) / 2 )) \
  -o "$out/sum2/mosaic" > "$out/tesssum2.log"
sed 's/_Image\.fits$/_Cov.fits/' "$out/sum2/mosaic_Tiles_List" > "$out/sum2/cov_tiles.lst"
"$bin/tessjoin" -f "$out/grf.tbl" -g "$out/sum2/tiles.tbl" -c "$out/sum2/cov_tiles.lst" \
  -o "$out/final/mosaic.fits" > "$out/tessjoin2.log"
"$bin/tessjoin" -f "$out/grf.tbl" -g "$out/sum2/cov_tiles.lst" \
  -o "$out/final/mosaic_cov.fits" >> "$out/tessjoin2.log"
"$bin/tessjoin" -f "$out/grf.tbl" -g "$out/sum2/unc_tiles.lst" \
  -o "$out/final/mosaic_unc.fits" >> "$out/tessjoin2.log"
echo "Before rejection: $("$harness/hitresidual" "$out/data/hits.tbl" "$out/mosaic.fits" \
  "$out/mosaic_unc.fits")"
echo "After rejection:  $("$harness/hitresidual" "$out/data/hits.tbl" "$out/final/mosaic.fits" \
  "$out/final/mosaic_unc.fits")"
echo "Final mosaics:     $(pwd)/$out/final/mosaic.fits, mosaic_cov.fits, mosaic_unc.fits"
# ---- end of outlier rejection ----

# A keyword's value from a FITS header (80-character cards, no line ends).
card() { head -c 28800 "$1" | fold -w 80 | sed -n "s/^$2 *= *\([^ /]*\).*/\1/p" | head -n 1; }

# ---- The depth statistics, the pipeline extras and the median cross-check ----
echo "Depth mosaic: MINCOV $(card "$out/depth.fits" MINCOV)," \
  "MAXCOV $(card "$out/depth.fits" MAXCOV), MEDCOV $(card "$out/depth.fits" MEDCOV)"
echo "Final mosaic: NOMWAVE $(card "$out/final/mosaic.fits" NOMWAVE)," \
  "FILTWDTH $(card "$out/final/mosaic.fits" FILTWDTH)," \
  "UTCM_OBS $(card "$out/final/mosaic.fits" UTCM_OBS)," \
  "UTCE_OBS $(card "$out/final/mosaic.fits" UTCE_OBS)," \
  "ZODIMIN $(card "$out/final/mosaic.fits" ZODIMIN)," \
  "ZODIMAX $(card "$out/final/mosaic.fits" ZODIMAX)," \
  "ZODIMED $(card "$out/final/mosaic.fits" ZODIMED)"
echo "== tesscull -mc, tessjoin: median co-addition of the repaired frames"
# A robust cross-check of the final weighted mosaic, in the same tiling.
mkdir -p "$out/median"
"$bin/tesscull" -mc -f "$out/grf.tbl" -g "$out/back/frames.lst" -o "$out/median/run" \
  -to "$out/median/tiles.tbl" -ti "$out/median/tiles.map" \
  -tx $(( $(naxis NAXIS1) / 3 )) -ty $(( $(naxis NAXIS2) / 2 )) > "$out/tesscull_median.log"
"$bin/tessjoin" -f "$out/grf.tbl" -g "$out/median/tiles.tbl" -o "$out/median/mosaic.fits" \
  > "$out/tessjoin_median.log"
"$harness/mediancheck" "$out/median/mosaic.fits" "$out/back/frames.lst" "$out/final/mosaic.fits" \
  "$out/final/mosaic_unc.fits"
# ---- end of the median cross-check ----

echo "== noisegauge: noise and signal-to-noise images"
# The data scale (Sn) in boxes: 32 x 32 on one input frame (injected noise
# sigma 2), about five boxes a side on the mosaic, whose sides must be whole
# multiples of the box (the first count of 5, 4, 6, 3, 7, 8, 9 that divides
# the side: the grid's size follows the frames' pointing).
ng() { "$bin/noisegauge" -den 2 -a build/ancillary "$@" >> "$out/noisegauge.log"; }
: > "$out/noisegauge.log"
first=$(head -n 1 "$out/level/frames.lst")
ng -sx 32 -sy 32 -i "$first" -o "$out/noise/frame_snr.fits" -on "$out/noise/frame_noise.fits"
"$harness/noisecheck" "$out/noise/frame_noise.fits"
echo "(the frames' injected noise sigma: 2)"
mx=$(card "$out/mosaic.fits" NAXIS1) my=$(card "$out/mosaic.fits" NAXIS2)
box() { for n in 5 4 6 3 7 8 9 1; do (( $1 % n == 0 )) && { echo $(( $1 / n )); return; }; done; }
ng -sx "$(box "$mx")" -sy "$(box "$my")" -i "$out/mosaic.fits" \
  -o "$out/mosaic_snr.fits" -on "$out/mosaic_noise.fits"
"$harness/noisecheck" "$out/mosaic_noise.fits" "$out/mosaic_snr.fits" "$out/data/stars.tbl"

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
# The summary: the stars of synthsky's list at least 12 pixels inside every
# frame edge measured in the mosaic against their injected fluxes (noise
# limited), and the spike in units of the mosaic uncertainty.
stars=$("$harness/fluxcheck" mosaic "$out/mosaic.fits" "$out/mosaic_unc.fits" "$out/data/stars.tbl" \
  "$out/data/spike.tbl" "$out/data/frames.lst")
echo "Mosaic $(card "$out/mosaic.fits" NAXIS1) x $(card "$out/mosaic.fits" NAXIS2) pixels," \
  "MEDCOV $(card "$out/mosaic.fits" MEDCOV); $stars"
"$harness/fluxcheck" "$out/level/frames.lst" "$out/warp/interp" cov
"$harness/levelcheck" "$out/data/offsets.tbl" "$out/level/offsets.tbl" \
  "$out/level/warp/interp_frames.lst" "$out/warp/interp_frames.lst"
# The offsets added back to the levelled frames give the synthetic frames.
"$bin/offsetpile" -i "$out/level/frames.lst" -t "$out/level/offsets.tbl" \
  -o "$out/level/undo" > "$out/level/offsetpile.log"
sed 's|^.*/|'"$out"'/level/undo_|' "$out/level/frames.lst" > "$out/level/undo_check.lst"
"$harness/levelcheck" --undo "$out/data/frames.lst" "$out/level/frames.lst" "$out/level/undo_check.lst"

echo "== tesscarve: the final mosaic cut back onto the frames"
# Image mode over the synthetic set's multi-frame table; the median of
# frame - cut is the frame's background against the mosaic's.
mkdir -p "$out/cut"
"$bin/tesscarve" -f "$out/data/frames.tbl" -i "$out/final/mosaic.fits" -o "$out/cut/cut" \
  -g "$out/cut/geom.tbl" > "$out/tesscarve.log"
awk '{ printf "%s/cut/cut_%04d_mosaic.fits\n", dir, NR - 1 }' dir="$out" \
  "$out/data/frames.lst" > "$out/cut/cuts.lst"
"$harness/cutcheck" "$out/data/frames.lst" "$out/cut/cuts.lst"
echo "Cut frames:          $(pwd)/$out/cut (geom.tbl)"

# ---- The refined pointing on the road ----
# aimtune marked every input header (RFNDFLAG T), the levelled frames carry
# its keywords on, and every regridded frame applied them (REFINED = 1).
count() { local n=0 f; while read -r f; do [ "$(card "$f" "$2")" = "$3" ] && n=$((n + 1)); done < "$1"; echo "$n of $(wc -l < "$1")"; }
echo "Refined pointing: RFNDFLAG T in $(count "$out/data/frames.lst" RFNDFLAG T) input headers," \
  "REFINED = 1 in $(count "$out/warp/interp_frames.lst" REFINED 1) regridded frames"
echo "Levelled frames: $("$harness/pointcheck" "$out/level/frames.lst" "$out/data/pointing_truth.tbl")"
# ---- end of the refined pointing on the road ----

# ---- Point-source fitting (starfit, tile_map mode) ----
# starfit fits the injected stars on the road's input frames, the levelled
# frames (the ones the geometry table and the tile map number), whose
# headers carry aimtune's refined pointing (-refpoint), with one PRF for the
# whole detector; -back fits each star's background (the sky level). The
# tile map numbers the frames by their row in the geometry table, so the
# image and uncertainty lists follow that table's image_id.
echo "== starfit: the injected stars fitted on the levelled frames (tile_map)"
mkdir -p "$out/starfit"
geom_order() { awk '!/^[|\\]/ && NF >= 6 { print $1 }' "$out/warp/geom.tbl" |
  awk 'NR == FNR { line[FNR] = $0; next } { print line[$1] }' "$1" -; }
geom_order "$out/level/frames.lst" > "$out/starfit/frames.lst"
geom_order "$out/data/uncs.lst" > "$out/starfit/uncs.lst"
"$harness/detectionlist" "$out/data/stars.tbl" "$out/grf.tbl" "$out/sum/tiles.tbl" \
  "$out/starfit/detections.tbl" > "$out/detectionlist.log"
# The run's namelist: $1 the output table, then the input type's items.
starfit_namelist() {
  local table=$1; shift
  echo '&STARFIT'
  printf '%s,\n' "ImageListName = $out/starfit/frames.lst" \
    "SigmaFilenameList = $out/starfit/uncs.lst" "InDetectList = $out/starfit/detections.tbl" \
    "OutExtractList = $table" "PRF_Map = $out/data/prfmap.tbl" "PRF_ResampleX_Factor = 10" \
    "PRF_ResampleY_Factor = 10" "GRF_Filename = $out/grf.tbl" \
    "NoiseFilename = $out/final/mosaic_unc.fits" "Ancillary_File_Path = build/ancillary" \
    "Fitting_Area_X = 7" "Fitting_Area_Y = 7" "$@" | sed '$ s/,$//'
  echo '&end'
}
starfit_namelist "$out/starfit/sources.tbl" "InputType = tile_map" \
  "TileMapFilename = $out/sum/tiles.map" > "$out/starfit/tile_map.nl"
"$bin/starfit" -n "$out/starfit/tile_map.nl" -back -radec -refpoint > "$out/starfit.log"
"$harness/starcheck" fit "$(pwd)/$out/starfit/sources.tbl" "$out/data/stars.tbl" \
  "$out/data/frames.lst"
# ---- end of point-source fitting ----

# ---- The detection map (tilelink) and starfit in tile_link mode ----
# tilelink lists, for every detection, the frames of starfit's image list
# that hold it (their refined pointing applied); starfit then fits each
# detection in exactly those frames. Its rows must equal the tile_map run's.
echo "== tilelink: the frames that hold each detection; starfit in tile_link mode"
"$bin/tilelink" -i "$out/starfit/frames.lst" -id "$out/starfit/detections.tbl" -grf "$out/grf.tbl" \
  -odetmap "$out/starfit/detections.map" -refpoint > "$out/tilelink.log"
awk -F, 'rows { print $3 } /^Detection#/ { rows = 1 }' "$out/starfit/detections.map" | sort -n |
  awk '{ n[NR] = $1; none += ($1 == 0) }
       END { m = NR % 2 ? n[(NR + 1) / 2] : (n[NR / 2] + n[NR / 2 + 1]) / 2
             printf "Detection map: %d detections, median %g frames per detection, " \
               "%d in no frame\n", NR, m, none }'
starfit_namelist "$out/starfit/link_sources.tbl" "InputType = tile_link" \
  "TilelinkFilename = $out/starfit/detections.map" > "$out/starfit/tile_link.nl"
"$bin/starfit" -n "$out/starfit/tile_link.nl" -back -radec -refpoint > "$out/starfit_link.log"
rows() { grep -v '^[|\\]' "$1"; }
if cmp -s <(rows "$out/starfit/sources.tbl") <(rows "$out/starfit/link_sources.tbl"); then
  echo "tile_link and tile_map runs: identical data rows" \
    "($(rows "$out/starfit/sources.tbl" | wc -l))"
else
  echo "tile_link and tile_map runs: the data rows DIFFER"
fi
# ---- end of the detection map ----

# ---- The fitted stars painted out of the frames (starpaint) ----
# starpaint subtracts every row of starfit's table, placed by its RA and
# Dec through each frame's refined pointing and scaled from microjansky by
# the frame's BUNIT, from the frames (-opl); in the boxes of the fitted
# stars the residual is then noise.
echo "== starpaint: the fitted stars subtracted from the frames"
mkdir -p "$out/paint"
"$bin/starpaint" -i "$out/starfit/frames.lst" -ie "$out/starfit/sources.tbl" \
  -prfi "$out/data/prfmap.tbl" -prfXre 10 -prfYre 10 -radec -refpoint -a build/ancillary \
  -opl "$out/paint/resid_" > "$out/starpaint.log"
sed 's|^.*/|'"$out"'/paint/resid_|' "$out/starfit/frames.lst" > "$out/paint/residuals.lst"
echo "Residual frames:     $(pwd)/$out/paint (listed in residuals.lst)"
"$harness/starcheck" residual "$out/paint/residuals.lst" "$out/starfit/uncs.lst" \
  "$out/starfit/sources.tbl"
# ---- end of starpaint ----
