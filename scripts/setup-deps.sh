#!/usr/bin/env bash
# Installs whatever of Skyweave's build and test dependencies is missing,
# from Debian packages. Safe to run again: it does nothing when all is there.
set -euo pipefail

packages=(g++ cmake make pkg-config libcfitsio-dev libwcstools-dev
          libsuitesparse-dev libgtest-dev libbenchmark-dev fitsverify python3-astropy
          groff-base man-db fitspng gfortran)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
