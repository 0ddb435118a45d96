"""Reads cellspan's maps back with astropy: for each file one line with its
size, unit, first axis type, the sum of its pixels and the sky position of
its first pixel's centre by the map's own WCS."""
import sys

try:
    import numpy as np
    from astropy.io import fits
    from astropy.wcs import WCS
except ImportError:
    sys.exit(77)

for path in sys.argv[1:]:
    with fits.open(path) as hdus:
        header = hdus[0].header
        data = hdus[0].data
        ra, dec = WCS(header).all_pix2world([[0.0, 0.0]], 0)[0]
        print("%d %d %r %s %.9e %.9f %.9f" % (data.shape[1], data.shape[0], header["BUNIT"],
                                             header["CTYPE1"], np.sum(data, dtype=np.float64),
                                             ra, dec))
