#!/usr/bin/env bash
# The normal build, one folder (build/) and one configuration for the main
# job and the test command, so that either reuses what the other compiled:
#   build-normal.sh [target...]
# Without targets it builds everything; the main job builds `programs`.
set -euo pipefail
cd "$(dirname "$0")/.."
exec ./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYWEAVE_WERROR=ON -- "$@"
