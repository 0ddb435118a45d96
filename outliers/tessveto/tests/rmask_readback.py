"""Reads tessveto's outputs back with astropy.

  rmask_readback.py sky <image> <n> <x> <y> ... [<image> <n> ...]
      prints "ra dec" (degrees, 12 decimals) for each of the n 1-based FITS
      pixel positions of every image, in order
  rmask_readback.py table <statistics table>
      prints the keywords "name=value" on one line (when there are any), the
      column names joined by commas, then the rows
Exits with 77 when astropy is not installed.
"""
import sys
import warnings

try:
    from astropy.io import ascii, fits
    from astropy.wcs import WCS
except ImportError:
    sys.exit(77)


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
            print("%.12f %.12f" % (ra, dec))


def table(path):
    t = ascii.read(path)
    keywords = t.meta.get("keywords", {})
    if keywords:
        print(" ".join("%s=%s" % (k, v["value"]) for k, v in keywords.items()))
    print(",".join(t.colnames))
    for row in t:
        print(" ".join(str(v) for v in row))


if __name__ == "__main__":
    if sys.argv[1] == "table":
        table(sys.argv[2])
    else:
        sky(sys.argv[2:])
