"""Reads tesssum's outputs back with astropy.

  tile_readback.py table <tile table>
      prints the column names, then one line per row: the cells, blank-separated
  tile_readback.py sky <tile image> <n> <x> <y> ... [<tile image> <n> ...]
      prints "ra dec" (degrees) for each of the n 1-based FITS pixel
      positions of every image, in order
Exits with 77 when astropy is not installed.
"""
import sys
import warnings

try:
    from astropy.io import ascii, fits
    from astropy.wcs import WCS
except ImportError:
    sys.exit(77)


def table(path):
    t = ascii.read(path)
    print(" ".join(t.colnames))
    for row in t:
        print(" ".join(str(v) for v in row))


def sky(args):
    while args:
        path, n = args[0], int(args[1])
        coords = args[2:2 + 2 * n]
        args = args[2 + 2 * n:]
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            w = WCS(fits.getheader(path))
        for i in range(0, len(coords), 2):
            ra, dec = w.all_pix2world([[float(coords[i]), float(coords[i + 1])]], 1)[0]
            print("%.15f %.15f" % (ra, dec))


if __name__ == "__main__":
    if sys.argv[1] == "table":
        table(sys.argv[2])
    else:
        sky(sys.argv[2:])
