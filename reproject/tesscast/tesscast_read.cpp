// tesscast's input: one detection map as doubles.
#include <fitsio.h>

#include "reproject/common/twin_read.h"
#include "reproject/tesscast/tesscast.h"

void tesscast_read_data(std::vector<double>* pixels, TwinFrame* frame, const TesscastOptions*,
                        ModuleStatus* s) {
  twin_read_data(pixels, frame, s, [](fitsfile* f, std::size_t count, double* out) {
    int st = 0, anynul = 0;
    // The null pointer turns off cfitsio's replacement of undefined pixels, so NaNs arrive as
    // NaNs. TDOUBLE converts whatever type the file stores.
    fits_read_img(f, TDOUBLE, 1, static_cast<LONGLONG>(count), nullptr, out, &anynul, &st);
    return st;
  });
}
