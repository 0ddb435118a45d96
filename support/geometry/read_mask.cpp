/*
 * Loads a mask in stages: open, compare the axes with the frame, optionally demand 16-bit storage,
 * then size the plane and fill it with one read. Each failed check returns at once with its own
 * code, and until the allocation the caller's plane is untouched. Success writes no code, so the
 * caller must clear *mask_status beforehand to tell the outcomes apart.
 */
#include "support/geometry/read_mask.h"

#include <fitsio.h>

#include <cstdio>
#include <new>

#include "support/common/fits_file.h"
#include "support/geometry/frame_pixels.h"

void read_mask(const char* path, int nx, int ny, int verbose, std::vector<short>* plane,
               int* mask_status, MaskBitpix bitpix) {
  if (verbose) std::printf("read_mask: Opening mask file %s\n", path);
  int fits_status = 0;
  skyweave::FitsFile f;
  if (skyweave::open_fits_input(f.out(), path, &fits_status) != 0) {
    std::printf(" read_data: Warning there is no %s!!\n", path);
    *mask_status = kMaskOpenFailed;
    return;
  }
  long axes[3];
  if (!frame_read_axes(f.get(), axes)) {
    *mask_status = kMaskNaxisFailed;
    return;
  }
  if (axes[0] != nx || axes[1] != ny) {
    std::printf(" read_mask: Error - Mask and Image are different sizes\n");
    std::printf(" read_mask: Axes[0]:NX - %ld:%d\n", axes[0], nx);
    std::printf("read_mask: Axes[1]:NY - %ld:%d\n", axes[1], ny);
    *mask_status = kMaskSizeDiffers;
    return;
  }
  int type = 0;
  if (bitpix == MaskBitpix::kExactly16 &&
      (fits_get_img_type(f.get(), &type, &fits_status) != 0 || type != SHORT_IMG)) {
    *mask_status = kMaskNot16Bit;
    return;
  }
  if (verbose) std::printf(" read_mask: Reading mask\n");
  // The cast comes before the product, so a large frame is not multiplied in int.
  const std::size_t n = static_cast<std::size_t>(nx) * ny;
  try {
    plane->assign(n, 0);
  } catch (const std::bad_alloc&) {
    *mask_status = kMaskReadFailed;
    return;
  }
  int stored_bitpix = 0, anynul = 0;
  fits_get_img_type(f.get(), &stored_bitpix, &fits_status);
  // The null pointer for the null value turns off CFITSIO's check for undefined pixels, so BLANK
  // values arrive as stored.
  fits_read_img(f.get(), TSHORT, 1, static_cast<LONGLONG>(n), nullptr, plane->data(), &anynul,
                &fits_status);
  if (fits_status != 0) *mask_status = kMaskReadFailed;
}
