// tessjoinflag's tile reader.
#include <cstdio>
#include <new>

#include "coadd/tessjoinflag/tessjoinflag.h"
#include "support/common/checked_size.h"
#include "support/common/fits_file.h"

namespace {

bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTjfFnReadData, message);
  return false;
}

// Accepts images of two or three axes. A two-axis tile counts as one plane, a zero-length side
// passes, and a cube with no planes is refused.
bool read_axes(fitsfile* f, MaskTile* t) {
  int st = 0, naxis = 0;
  long axes[3] = {0, 0, 1};
  if (fits_get_img_dim(f, &naxis, &st) != 0 || naxis < 2 || naxis > 3) return false;
  if (fits_get_img_size(f, naxis, axes, &st) != 0) return false;
  t->naxis1 = axes[0];
  t->naxis2 = axes[1];
  t->naxis3 = naxis == 3 ? axes[2] : 1;
  return t->naxis1 >= 0 && t->naxis2 >= 0 && t->naxis3 >= 1;
}

// The pixels the tile's BITPIX asks for, into the tile's buffer.
bool read_pixels(fitsfile* f, const std::string& path, MaskTile* t, ModuleStatus* s) {
  const bool bytes = t->bitpix == 8;
  std::size_t n = 0;
  // For a 16-bit tile only the first plane is sized and read, whatever naxis3 says; naxis3 stays
  // in the tile for the caller to see. An 8-bit 5 x 8 x 4 cube gives n = 160.
  const bool sized = skyweave::checked_product({t->naxis1, t->naxis2, bytes ? t->naxis3 : 1}, &n);
  try {
    // A size that checked_product refuses takes the same path as a failed allocation, so both end
    // as kMsgMallocFailed.
    if (!sized) throw std::bad_alloc();
    if (bytes) {
      t->bytes.assign(n, 0);
    } else {
      t->values.assign(n, 0);
    }
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for image %s read\n", path.c_str());
    return fail(s, kMsgMallocFailed);
  }
  int st = 0, anynul = 0;
  // An empty tile succeeds with an empty buffer and without a read call.
  if (n == 0) return true;
  if (bytes) {
    fits_read_img(f, TBYTE, 1, static_cast<LONGLONG>(n), nullptr, t->bytes.data(), &anynul, &st);
  } else {
    fits_read_img(f, TSHORT, 1, static_cast<LONGLONG>(n), nullptr, t->values.data(), &anynul, &st);
  }
  return st == 0 || fail(s, kTjfMsgRead);
}

}  // namespace

// Fills the tile in a fixed order: BITPIX first, since it picks the buffer, then the axes, since
// they size it, then the pixels. On false the status holds the code, and the tile may be partly
// filled.
bool tessjoinflag_read_data(MaskTile* tile, const std::string& path, ModuleStatus* status) {
  if (module_inherits_failure(status)) return false;
  if (status->verbose) {
    std::printf("read_data: Reading input data from FITS file %s\n", path.c_str());
  }
  skyweave::FitsFile f;
  int st = 0;
  if (skyweave::open_fits_input(f.out(), path.c_str(), &st) != 0) return fail(status, kTjfMsgRead);
  if (fits_read_key(f.get(), TINT, "BITPIX", &tile->bitpix, nullptr, &st) != 0) {
    return fail(status, kTjfMsgKeywordRead);
  }
  // Refused before any pixel is read, because read_pixels takes every value other than 8 to mean
  // 16-bit data.
  if (tile->bitpix != 8 && tile->bitpix != 16) {
    std::printf("tile %s has BITPIX %d: a mask tile has 8 or 16\n", path.c_str(), tile->bitpix);
    return fail(status, kTjfMsgBitpix);
  }
  if (!read_axes(f.get(), tile)) return fail(status, kTjfMsgKeywordRead);
  if (!read_pixels(f.get(), path, tile, status)) return false;
  // A failed close also fails the read, even with all the pixels in memory.
  return f.close() == 0 || fail(status, kTjfMsgRead);
}
