"""Reads FITS images back with astropy, for tests.

  image_readback.py <image> <raw>
      writes the primary image's pixels to <raw> as little-endian float32,
      row by row (x fastest)
Exits with 77 when astropy is not installed.
"""
import sys

try:
    import numpy as np
    from astropy.io import fits
except ImportError:
    sys.exit(77)

with fits.open(sys.argv[1]) as hdus:
    np.ascontiguousarray(hdus[0].data, dtype="<f4").tofile(sys.argv[2])
