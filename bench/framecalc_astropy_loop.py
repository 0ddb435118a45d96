"""The astropy loop framecalc's whole run is timed against: for each line
of two input lists, read both frames, multiply them in float32 and write
the product with the first frame's header under a temporary name beside
the output, renamed when complete.

  framecalc_astropy_loop.py <list a> <list b> <output list>
Exits with 77 when astropy is not installed.
"""
import os
import sys

try:
    import numpy as np
    from astropy.io import fits
except ImportError:
    sys.exit(77)


def names(path):
    with open(path) as f:
        return [line.rstrip("\n") for line in f]


for a, b, out in zip(names(sys.argv[1]), names(sys.argv[2]), names(sys.argv[3])):
    with fits.open(a) as ha, fits.open(b) as hb:
        product = (ha[0].data * hb[0].data).astype(np.float32)
        temp = os.path.join(os.path.dirname(out) or ".", "." + os.path.basename(out) + ".tmp")
        fits.PrimaryHDU(product, ha[0].header).writeto(temp, overwrite=True)
    os.replace(temp, out)
