"""Reads placeholders back with astropy: for each file one line with its
size, BITPIX, smallest and largest pixel and the values of TWRPOFFX and
INT_MTHD ("-" when absent)."""
import sys

try:
    from astropy.io import fits
except ImportError:
    sys.exit(77)

for path in sys.argv[1:]:
    with fits.open(path) as hdus:
        header = hdus[0].header
        data = hdus[0].data
        cards = [str(header.get(key, "-")) for key in ("TWRPOFFX", "INT_MTHD")]
        print("%d %d %d %.17g %.17g %s" % (data.shape[1], data.shape[0], header["BITPIX"],
                                     float(data.min()), float(data.max()), " ".join(cards)))
