"""Reads tesssumflag's tile images back with astropy.

  mask_readback.py <image> ...
      prints, for each image, "<BITPIX> <shape> <sum of the pixels>" with the
      shape as astropy gives it (planes first)
Exits with 77 when astropy is not installed.
"""
import sys

try:
    from astropy.io import fits
except ImportError:
    sys.exit(77)

for path in sys.argv[1:]:
    with fits.open(path) as hdus:
        data = hdus[0].data
        print("%d %s %d" % (hdus[0].header["BITPIX"], "x".join(str(n) for n in data.shape),
                            int(data.astype("int64").sum())))
