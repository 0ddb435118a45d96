// tesscarve's large image: its first plane as doubles (the only plane cut,
// so a cube costs one plane) and its header as one text.
#include <fitsio.h>

#include <cstdio>
#include <new>

#include "reproject/tesscarve/tesscarve.h"
#include "support/common/checked_size.h"
#include "support/common/fits_file.h"
#include "support/common/plain_file.h"

namespace {

// Sets the code and prints nothing, unlike the one in the output step; callers that want a message
// print it themselves.
bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTcvFnReadData, message);
  return false;
}

// NAXIS1..3; NAXIS3 is 1 for an image of fewer than three axes.
bool read_axes(fitsfile* f, TesscarveImage* image) {
  long axes[3] = {0, 0, 1};
  int found = 0, st = 0;
  // Fewer than two axes cannot make an image and are refused, as is a failed read.
  if (fits_read_keys_lng(f, "NAXIS", 1, 3, axes, &found, &st) != 0 || found < 2) return false;
  if (found <= 2) axes[2] = 1;
  for (long a : axes) {
    // The upper limit is the largest int, so the casts below keep the value.
    if (a < 1 || a > 2147483647L) return false;
  }
  image->nx = static_cast<int>(axes[0]);
  image->ny = static_cast<int>(axes[1]);
  image->nz = static_cast<int>(axes[2]);
  return true;
}

}  // namespace

void tesscarve_read_data(std::vector<double>* pixels, TesscarveImage* image,
                         const TesscarveOptions*, ModuleStatus* s) {
  if (module_inherits_failure(s)) return;
  const char* path = image->input;
  if (s->verbose) {
    std::printf("read_data: Reading input data from FITS file %s\n", path);
    std::printf("read_data: Reading Keywords \n");
  }
  skyweave::FitsFile f;
  int st = 0;
  // The order matters: the path must open as an ordinary file before cfitsio gets it, and the axes
  // are read once the open has succeeded.
  if (!skyweave::opens_as_plain_file(path) || skyweave::open_fits_input(f.out(), path, &st) != 0 ||
      !read_axes(f.get(), image)) {
    std::printf("read_data: Error reading keywords for %s \n", path);
    fail(s, kTcvMsgKeywordRead);
    return;
  }
  if (s->verbose) std::printf("%d\n%d\n%d\n", image->nx, image->ny, image->nz);
  std::size_t count = 0;
  try {
    // A size that cannot be represented is thrown as a failed allocation, so both cases end in the
    // one handler below. The count leaves out nz: a 100x80x5 cube asks for 8000 pixels.
    if (!skyweave::checked_array_size({image->nx, image->ny}, sizeof(double), &count)) {
      throw std::bad_alloc();
    }
    pixels->assign(count, 0.0);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for image %s read\n", path);
    fail(s, kTcvMsgMalloc);
    return;
  }
  long first[3] = {1, 1, 1};
  int anynul = 0;
  // Reading starts at pixel 1,1,1 and covers nx times ny values, which ends at the first plane.
  // With no null value given, NaN pixels arrive as NaN.
  if (fits_read_pix(f.get(), TDOUBLE, first, static_cast<LONGLONG>(count), nullptr, pixels->data(),
                    &anynul, &st) != 0) {
    fail(s, kTcvMsgCouldNotRead);
    return;
  }
  if (s->verbose) {
    std::printf("read_data: Input FITS file read successfully: %s\n", path);
    std::printf("read_data: NX = %d\n", image->nx);
    std::printf("read_data: NY = %d\n", image->ny);
    std::printf("read_data: Num_Frames = %d\n", image->nz);
  }
}
