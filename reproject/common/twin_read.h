// The read step the twins share: one map (tesscast) or mask (tesswarpflag)
// opened, its axes checked, its pixels allocated and read whole. Only the
// pixel type and how the pixels are read differ.
#pragma once

#include <fitsio.h>

#include <cstddef>
#include <cstdio>
#include <new>
#include <vector>

#include "reproject/common/twin_front.h"
#include "support/common/checked_size.h"
#include "support/common/fits_file.h"
#include "support/module/module_kit.h"

// The read step's codes: its function, then the header, memory and pixel
// failures.
inline constexpr int kTwinFnReadData = 0x14;
inline constexpr int kTwinMsgCouldNotRead = 0x12;
inline constexpr int kTwinMsgKeywordRead = 0x16;
inline constexpr int kTwinMsgMalloc = 0x71;

// twin_read_data: frame->input into pixels (NAXIS1 x NAXIS2 x NAXIS3) and
// its axes into frame->naxes. read_pixels(fitsfile*, count, T*) reads the
// pixels and returns the CFITSIO status.
//   Failures: 0x140016 the header or axes; 0x140071 memory; 0x140012 the
//   pixels.
template <class T, class ReadPixels>
void twin_read_data(std::vector<T>* pixels, TwinFrame* frame, ModuleStatus* s,
                    ReadPixels read_pixels) {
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
    s->code = module_code(kTwinFnReadData, kTwinMsgKeywordRead);
    return;
  }
  if (s->verbose) {
    for (int n : frame->naxes) std::printf("%d\n", n);
  }
  std::size_t count = 0;
  try {
    if (!skyweave::checked_array_size({frame->naxes[0], frame->naxes[1], frame->naxes[2]},
                                      sizeof(T), &count)) {
      throw std::bad_alloc();
    }
    pixels->assign(count, T{});
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for image %s read\n", path);
    s->code = module_code(kTwinFnReadData, kTwinMsgMalloc);
    return;
  }
  if (read_pixels(f.get(), count, pixels->data()) != 0) {
    s->code = module_code(kTwinFnReadData, kTwinMsgCouldNotRead);
    return;
  }
  if (s->verbose) {
    std::printf("read_data: Input FITS file read successfully: %s\n", path);
    std::printf("read_data: NX = %d\n", frame->naxes[0]);
    std::printf("read_data: NY = %d\n", frame->naxes[1]);
    std::printf("read_data: Num_Frames = %d\n", frame->naxes[2]);
  }
}
