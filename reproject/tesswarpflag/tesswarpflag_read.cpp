// tesswarpflag's input: one mask as 16-bit bit sets.
#include <fitsio.h>

#include <cstdio>
#include <new>

#include "reproject/tesswarpflag/tesswarpflag.h"
#include "reproject/common/twin_front.h"
#include "support/common/checked_size.h"
#include "support/common/fits_file.h"

namespace {

bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTwfFnReadData, message);
  return false;
}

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
  if (module_inherits_failure(s)) return;
  const char* path = frame->input;
  if (s->verbose) {
    std::printf("read_data: Reading input data from FITS file %s\n", path);
    std::printf("read_data: Reading Keywords \n");
  }
  skyweave::FitsFile f;
  int st = 0;
  if (fits_open_file(f.out(), path, READONLY, &st) != 0 || !twin_read_axes(f.get(), frame)) {
    std::printf("read_data: Error reading keywords for %s \n", path);
    fail(s, kTwfMsgKeywordRead);
    return;
  }
  if (s->verbose) {
    for (int n : frame->naxes) std::printf("%d\n", n);
  }
  std::size_t count = 0;
  try {
    if (!skyweave::checked_array_size({frame->naxes[0], frame->naxes[1], frame->naxes[2]},
                                      sizeof(std::int16_t), &count)) {
      throw std::bad_alloc();
    }
    pixels->assign(count, 0);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for image %s read\n", path);
    fail(s, kTwfMsgMalloc);
    return;
  }
  if (read_pixels(f.get(), count, pixels->data()) != 0) {
    fail(s, kTwfMsgCouldNotRead);
    return;
  }
  if (s->verbose) {
    std::printf("read_data: Input FITS file read successfully: %s\n", path);
    std::printf("read_data: NX = %d\n", frame->naxes[0]);
    std::printf("read_data: NY = %d\n", frame->naxes[1]);
    std::printf("read_data: Num_Frames = %d\n", frame->naxes[2]);
  }
}
