"""Quick-look PNGs of FITS images through fitspng, with a zscale-like stretch.

    quicklook.py <image.fits> <image.png> [<image.fits> <image.png> ...]

Each image's display range is the zscale range of its finite pixels (a line
fitted to the sorted sample, its slope eased by the contrast), so the sky
noise and the faint stars show; an image whose zscale range is empty (a
bit mask, mostly zero) is shown from its smallest to its largest value.
fitspng then maps that range linearly onto the grey levels. Prints one line
per image: its range and the PNG.
"""
import subprocess
import sys

import numpy as np
from astropy.io import fits
from astropy.visualization import ZScaleInterval


def display_range(path):
    data = np.asarray(fits.getdata(path), dtype=float)
    finite = data[np.isfinite(data)]
    if finite.size == 0:
        return 0.0, 1.0
    low, high = ZScaleInterval().get_limits(finite)
    if not high > low:
        low, high = float(finite.min()), float(finite.max())
    if not high > low:
        high = low + 1.0
    return float(low), float(high)


def main(args):
    if len(args) < 2 or len(args) % 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 64
    for fits_path, png_path in zip(args[0::2], args[1::2]):
        low, high = display_range(fits_path)
        subprocess.run(["fitspng", "-l", "%.6g,%.6g" % (low, high - low), "-o", png_path,
                        fits_path], check=True)
        print("%s: %s from %.6g to %.6g" % (png_path, fits_path, low, high))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
