#!/usr/bin/env bash
# Shows that a change leaves the regridding outputs as they were: builds a
# base commit (default: where this branch leaves main) and the working tree
# side by side in a temporary folder, runs both on the same inputs and
# compares every file they write byte for byte with cmp:
#   - the demo road (synthsky, refgrid, tesswarp as scripts/demo.sh runs
#     them) and the flux balance fluxcheck prints;
#   - every tesswarp run of the end-to-end method tests (tests/interpolation),
#     whose files are kept run by run by a stand-in for tesswarp that also
#     asks each run for its geometry table.
# The date COMMENT card of the FITS headers and refgrid's Date-Time line are
# masked before the comparison; nothing else is.
#
# Usage: scripts/compare-outputs.sh [base-commit]
# Exit status 0 when every file is identical, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
base=${1:-$(git merge-base HEAD main)}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-8}
work=$(mktemp -d "${TMPDIR:-/tmp}/skyweave-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
targets=(synthsky refgrid tesswarp fluxcheck tesswarp_methods_e2e_tests)

build() {  # build <source dir> <build dir>
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYWEAVE_BENCH=OFF \
    > "$2.configure.log" 2>&1 || { cat "$2.configure.log"; exit 1; }
  cmake --build "$2" -j"$jobs" --target "${targets[@]}" > "$2.build.log" 2>&1 ||
    { tail -40 "$2.build.log"; exit 1; }
}

# A folder of the build's programs in which tesswarp is a stand-in: it runs
# the real one (with a geometry table when the run names none) and keeps a
# copy of the run's folder under <out>/runs/<n>.
wrap_programs() {  # wrap_programs <bin dir> <out dir>
  local bin=$1 out=$2
  mkdir -p "$out/bin" "$out/runs"
  for p in "$bin"/*; do ln -s "$p" "$out/bin/$(basename "$p")"; done
  rm "$out/bin/tesswarp"
  cat > "$out/bin/tesswarp" <<EOF
#!/usr/bin/env bash
args=("\$@")
case " \$* " in *" -g "*) ;; *) args+=(-g compare_geom.tbl) ;; esac
set +e
"$bin/tesswarp" "\${args[@]}"
status=\$?
n=\$(( \$(cat "$out/runs/count" 2>/dev/null || echo 0) + 1 ))
echo "\$n" > "$out/runs/count"
mkdir -p "$out/runs/\$n"
find . -maxdepth 1 -type f -exec cp {} "$out/runs/\$n/" \;
echo "\$status" > "$out/runs/\$n/exit_status"
exit \$status
EOF
  chmod +x "$out/bin/tesswarp"
}

run_side() {  # run_side <build dir> <out dir> <source dir>
  local bin=$1/bin out=$2 harness=$1/harness
  [[ -d $harness ]] || harness=$bin  # a base built before the harness had its folder
  mkdir -p "$out/demo/warp"
  (
    cd "$out/demo"
    "$harness/synthsky" data 12 > /dev/null
    "$bin/refgrid" -i data/frames.tbl -o grf.tbl -p 5 > refgrid.log
    "$bin/tesswarp" -id data/frames.lst -iu data/uncs.lst -fi grf.tbl -o warp/interp -c cov \
      -g warp/geom.tbl > tesswarp.log
    "$harness/fluxcheck" data/frames.lst warp/interp cov > fluxcheck.txt
    rm refgrid.log tesswarp.log  # processor times
  )
  wrap_programs "$bin" "$out/e2e"
  SKYWEAVE_BIN_DIR="$out/e2e/bin" SKYWEAVE_SOURCE_DIR="$3" \
    "$1/tests/tesswarp_methods_e2e_tests" > "$out/e2e/tests.log" 2>&1 ||
    { tail -40 "$out/e2e/tests.log"; exit 1; }
  rm -r "$out/e2e/bin" "$out/e2e/tests.log"
}

# Blanks the run dates in place: the asctime COMMENT card of FITS headers
# and the Date-Time line of tables (same length, so offsets stay).
mask_dates() {
  find "$1" -type f -print0 | xargs -0 perl -0777 -pi -e \
    's/(COMMENT )([A-Z][a-z]{2} [A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d \d{4})/$1 . ("X" x length $2)/ge;
     s/(\\char Date-Time = )([^\n]*)/$1 . ("X" x length $2)/ge'
}

echo "== base $(git rev-parse --short "$base") and the working tree, in $work"
mkdir -p "$work/base-src"
git archive "$base" | tar -x -C "$work/base-src"
build "$work/base-src" "$work/base-build"
build "$root" "$work/head-build"
run_side "$work/base-build" "$work/base" "$work/base-src"
run_side "$work/head-build" "$work/head" "$root"
mask_dates "$work/base"
mask_dates "$work/head"

(cd "$work/base" && find . -type f | sort) > "$work/base.files"
(cd "$work/head" && find . -type f | sort) > "$work/head.files"
if ! diff "$work/base.files" "$work/head.files" > "$work/files.diff"; then
  echo "The two sides wrote different files:"
  cat "$work/files.diff"
  exit 1
fi
differ=0
while read -r f; do
  cmp -s "$work/base/$f" "$work/head/$f" || { echo "differs: $f"; differ=$((differ + 1)); }
done < "$work/base.files"
total=$(wc -l < "$work/base.files")
runs=$(cat "$work/base/e2e/runs/count")
echo "compared $total files (demo road and $runs end-to-end tesswarp runs): $differ differ"
echo "flux balance:"
cat "$work/head/demo/fluxcheck.txt"
[ "$differ" -eq 0 ]
