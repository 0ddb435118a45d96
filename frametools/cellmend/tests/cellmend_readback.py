"""Reads a frame back with astropy and prints BITPIX, NAXIS1, NAXIS2, the
number of NaN pixels and the sum of the others (%.9g).
Exits with 77 when astropy is not installed.
"""
import math
import sys

try:
    from astropy.io import fits
except ImportError:
    sys.exit(77)

with fits.open(sys.argv[1]) as hdus:
    h = hdus[0].header
    data = hdus[0].data
    values = [float(v) for v in data.ravel()]
    nan = sum(1 for v in values if math.isnan(v))
    total = sum(v for v in values if not math.isnan(v))
    print(h["BITPIX"], h["NAXIS1"], h["NAXIS2"], nan, "%.9g" % total)
