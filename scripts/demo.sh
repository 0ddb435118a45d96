#!/usr/bin/env bash
# The main job: installs what is missing, builds Skyweave and runs what the
# mosaic road has so far on a small synthetic data set.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "Built programs are in $(pwd)/build/bin:"
ls build/bin 2>/dev/null || true
