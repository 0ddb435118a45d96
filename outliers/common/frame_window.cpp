// Window reads of regridded frames, uncertainty and coverage images and
// bit masks.
#include "outliers/common/frame_window.h"

#include <fitsio.h>

#include "support/common/fits_file.h"

namespace {

// datatype must be the CFITSIO code for T, because the library writes through an untyped pointer;
// the two public overloads pair them.
template <class T>
FrameWindowRead read_window(const std::string& path, const FrameWindowBounds& w, int datatype,
                            std::vector<T>* out) {
  FrameWindowRead r;
  skyweave::FitsFile f;
  if (skyweave::open_fits_input(f.out(), path.c_str(), &r.fits_status) != 0) return r;
  r.opened = true;
  long naxes[2] = {0, 0};
  int naxis = 0;
  // CFITSIO calls do nothing once the status is non-zero, so one check after both is enough.
  fits_get_img_dim(f.get(), &naxis, &r.fits_status);
  fits_get_img_size(f.get(), 2, naxes, &r.fits_status);
  r.nx = static_cast<int>(naxes[0]);
  r.ny = static_cast<int>(naxes[1]);
  if (r.fits_status != 0) return r;
  out->resize(static_cast<std::size_t>(w.width()) * static_cast<std::size_t>(w.height()));
  // CFITSIO counts pixels from 1 and includes both ends: columns 0 to 9 are read as 1 to 10.
  long first[2] = {w.col0 + 1L, w.row0 + 1L};
  long last[2] = {w.col1 + 1L, w.row1 + 1L};
  long step[2] = {1, 1};
  int anynul = 0;
  fits_read_subset(f.get(), datatype, first, last, step, nullptr, out->data(), &anynul,
                   &r.fits_status);
  if (r.fits_status != 0) return r;
  // A close that fails is reported like a failed read, even though *out is already filled.
  r.fits_status = f.close();
  return r;
}

}  // namespace

FrameWindowRead read_frame_window(const std::string& path, const FrameWindowBounds& w,
                                  std::vector<float>* out) {
  return read_window(path, w, TFLOAT, out);
}

FrameWindowRead read_frame_window(const std::string& path, const FrameWindowBounds& w,
                                  std::vector<std::int16_t>* out) {
  return read_window(path, w, TSHORT, out);
}
