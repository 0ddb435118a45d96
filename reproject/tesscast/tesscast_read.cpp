// tesscast's input: one detection map as doubles.
#include <fitsio.h>

#include <cstdio>
#include <new>

#include "reproject/tesscast/tesscast.h"
#include "reproject/common/twin_front.h"
#include "support/common/checked_size.h"
#include "support/common/fits_file.h"

namespace {

bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTcFnReadData, message);
  return false;
}

}  // namespace

void tesscast_read_data(std::vector<double>* pixels, TwinFrame* frame, const TesscastOptions*,
                        ModuleStatus* s) {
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
    fail(s, kTcMsgKeywordRead);
    return;
  }
  if (s->verbose) {
    for (int n : frame->naxes) std::printf("%d\n", n);
  }
  std::size_t count = 0;
  try {
    if (!skyweave::checked_array_size({frame->naxes[0], frame->naxes[1], frame->naxes[2]},
                                      sizeof(double), &count)) {
      throw std::bad_alloc();
    }
    pixels->assign(count, 0.0);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for image %s read\n", path);
    fail(s, kTcMsgMalloc);
    return;
  }
  int anynul = 0;
  if (fits_read_img(f.get(), TDOUBLE, 1, static_cast<LONGLONG>(count), nullptr, pixels->data(),
                    &anynul, &st) != 0) {
    fail(s, kTcMsgCouldNotRead);
    return;
  }
  if (s->verbose) {
    std::printf("read_data: Input FITS file read successfully: %s\n", path);
    std::printf("read_data: NX = %d\n", frame->naxes[0]);
    std::printf("read_data: NY = %d\n", frame->naxes[1]);
    std::printf("read_data: Num_Frames = %d\n", frame->naxes[2]);
  }
}
