"""dualveil's outputs against numpy: the repaired image must be
where((det > 0) & (diff > 0), short, long) bit for bit, NaN included, and
the mask that condition as 0/1 bytes. Prints the number of differing
pixels of each, the count of the condition and VLZNDEPI."""
import sys

try:
    import numpy as np
    from astropy.io import fits
except ImportError:
    sys.exit(77)


def data(path):
    with fits.open(path) as hdus:
        return hdus[0].data.copy(), hdus[0].header


long_image, _ = data(sys.argv[1])
short_image, _ = data(sys.argv[2])
detect, _ = data(sys.argv[3])
diff_detect, _ = data(sys.argv[4])
repaired, header = data(sys.argv[5])
mask, _ = data(sys.argv[6])

flagged = (detect > 0) & (diff_detect > 0)
expected = np.where(flagged, short_image, long_image).astype(">f4")
differing = np.count_nonzero(expected.view(">u4") != repaired.astype(">f4").view(">u4"))
mask_differing = np.count_nonzero(mask != flagged.astype(np.uint8))
print(differing, mask_differing, int(np.count_nonzero(flagged)), header["VLZNDEPI"],
      mask.dtype.kind, mask.dtype.itemsize)
