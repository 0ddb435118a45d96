#!/usr/bin/env bash
# The main job's verdict: demo-summary.sh <output folder>
# Holds every figure of <output folder>/checks.tsv (lines of what, figure,
# test, limit; see demo-steps.sh) against its limit, names the products,
# the quick-look images and the logs, prints it all and saves it as
# <output folder>/summary.txt. Exits 1 when a check fails, when a figure is
# not a number, or when there are no checks.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: demo-summary.sh <output folder>" >&2
  exit 64
fi
out=$1
checks=$out/checks.tsv

verdicts() {
  [ -s "$checks" ] || { printf 'FAIL\tno checks were recorded (%s)\n' "$checks"; return; }
  awk -F'\t' '
    function number(x) { return x ~ /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/ }
    {
      what = $1; fig = $2; test = $3; limit = $4; ok = number(fig)
      if (test == "in") {
        split(limit, range, /\.\./)
        ok = ok && number(range[1]) && number(range[2]) && fig + 0 >= range[1] + 0 &&
          fig + 0 <= range[2] + 0
      } else if (test == "abs<=") {
        a = fig < 0 ? -fig : fig + 0
        ok = ok && number(limit) && a <= limit + 0
      } else if (test == "<=") {
        ok = ok && number(limit) && fig + 0 <= limit + 0
      } else if (test == ">=") {
        ok = ok && number(limit) && fig + 0 >= limit + 0
      } else {
        ok = 0
      }
      shown = test == "abs<=" ? "|figure| <= " limit : test == "in" ? "in " limit : test " " limit
      printf "%s\t%s: %s (limit: %s)\n", ok ? "PASS" : "FAIL", what, fig, shown
    }' "$checks"
}

# The file when it exists, else nothing.
listed() { local f; for f in "$@"; do [ -e "$f" ] && echo "$f"; done; true; }
join_lines() { paste -sd ' ' - | sed 's/ /, /g'; }

summary() {
  local lines failed
  lines=$(verdicts)
  failed=$(grep -c '^FAIL' <<< "$lines" || true)
  echo "Skyweave main job: $(wc -l <<< "$lines") checks, $failed failed"
  echo
  echo "Checks (figure against its limit):"
  sed 's/^\(PASS\|FAIL\)\t/  \1  /' <<< "$lines"
  echo
  echo "Final mosaic:               $out/final/mosaic.fits"
  echo "Its coverage, uncertainty:  $out/final/mosaic_cov.fits, $out/final/mosaic_unc.fits"
  echo "Rejection-mask mosaic:      $out/flag/rmask_mosaic.fits"
  echo "Point-source table:         $out/starfit/sources.tbl"
  echo "Residual frames:            $out/paint (listed in $out/paint/residuals.lst)"
  echo "Radiation-hit masks:        $out/hits (listed in $out/hits/hits.lst)"
  echo "PRF of the isolated stars:  $out/prf/prf.fits, its star image $out/prf/star.fits"
  echo "Fitting-area sizes:         $out/starfit/detections_fitxy.tbl"
  echo "Point-source probability:   $out/odds/odds.fits (kernel $out/odds/kernel.fits)"
  echo "Mosaics before rejection:   $out/mosaic.fits, $out/mosaic_cov.fits, $out/mosaic_unc.fits"
  echo "Depth and median mosaics:   $out/depth.fits, $out/median/mosaic.fits"
  echo "Noise and S/N images:       $out/noise, $out/mosaic_noise.fits, $out/mosaic_snr.fits"
  echo "Inputs (synthetic):         $out/data"
  echo "Grid reference frame:       $out/grf.tbl"
  echo "Levelled frames, offsets:   $out/level (offsets.tbl)"
  echo "Regridded frames:           $out/warp (geometry table geom.tbl)"
  echo "Tiles:                      $out/sum (tiles.tbl), final tiles $out/sum2"
  echo "Outlier images:             $out/cull (devs.lst, duals.lst)"
  echo "Rejection masks:            $out/veto (Stat.tbl, rmasks.lst)"
  echo "Repaired frames:            $out/back (frames.lst)"
  echo "Cut frames:                 $out/cut (geom.tbl)"
  echo "Quick-look images:          $(listed "$out"/quicklook/*.png | join_lines)"
  echo "Logs:"
  { find "$out" -name '*.log' | LC_ALL=C sort; listed "$out/aimtune/QAlogfile.txt"; } |
    sed 's/^/  /'
  echo
  if [ "$failed" -eq 0 ]; then
    echo "PASS: every check within its limit"
  else
    echo "FAIL: $failed of $(wc -l <<< "$lines") checks outside their limits"
  fi
}

summary > "$out/summary.txt"
cat "$out/summary.txt"
! grep -q '^  FAIL' "$out/summary.txt"
