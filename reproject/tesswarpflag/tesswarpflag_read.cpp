// tesswarpflag's input: one mask as 16-bit bit sets.
#include <fitsio.h>

#include <cstddef>
#include <cstdint>

#include "reproject/common/twin_read.h"
#include "reproject/tesswarpflag/tesswarpflag.h"

namespace {

// An unsigned mask (BITPIX 16, BZERO 32768) is read as unsigned values and
// kept by its bit pattern: read as signed, every value with bit 15 set
// would overflow and be clipped to 32767.
int read_pixels(fitsfile* f, std::size_t count, std::int16_t* out) {
  int type = 0, st = 0, anynul = 0;
  fits_get_img_equivtype(f, &type, &st);
  if (st != 0) return st;
  if (type != USHORT_IMG) {
    fits_read_img(f, TSHORT, 1, static_cast<LONGLONG>(count), nullptr, out, &anynul, &st);
    return st;
  }
  static_assert(sizeof(unsigned short) == sizeof(std::int16_t), "16-bit pixels");
  fits_read_img(f, TUSHORT, 1, static_cast<LONGLONG>(count), nullptr, out, &anynul, &st);
  return st;
}

}  // namespace

void tesswarpflag_read_data(std::vector<std::int16_t>* pixels, TwinFrame* frame,
                            const TesswarpflagOptions*, ModuleStatus* s) {
  twin_read_data(pixels, frame, s, read_pixels);
}
