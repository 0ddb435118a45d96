/*
 * Turns frame and grid descriptions into tesswarp's input files and measures what a run wrote. The
 * same two descriptions also feed the libwcs mapping, so expected positions don't depend on the
 * program's own arithmetic. The mapping needs the output's offsets, so it can be built only after
 * the run's files are read back.
 */
#include "tests/interpolation/warp_run_fixture.h"

#include <fitsio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "synth/tarn_tables.h"
#include "synth/text_files.h"

namespace warp_run {

namespace {

void check(int status, const char* what) {
  if (status == 0) return;
  char text[FLEN_STATUS];
  fits_get_errstatus(status, text);
  throw std::runtime_error(std::string(what) + ": " + text);
}

}  // namespace

FrameDescription input_frame(int n, FrameHeader header) {
  FrameDescription f = skyweave::synth::warp_input_frame(n, header != FrameHeader::kCd);
  f.bitpix = -64;
  if (header == FrameHeader::kCdeltZeroSip) f.form = skyweave::synth::LinearForm::kCdeltCrota;
  return f;
}

FrameDescription grid_for(const FrameDescription& frame, const GridSpec& spec) {
  FrameDescription g = skyweave::synth::warp_output_grid(frame, spec);
  g.form = skyweave::synth::LinearForm::kCdeltCrota;
  return g;
}

double area_ratio(const FrameDescription& frame, const FrameDescription& grid) {
  return std::fabs(frame.cdelt1 / grid.cdelt1) * std::fabs(frame.cdelt2 / grid.cdelt2);
}

void write_image(const std::string& path, const FrameDescription& frame,
                 const std::vector<double>& values) {
  fitsfile* f = nullptr;
  int status = 0;
  // The leading "!" lets CFITSIO replace an existing file, so a test can rewrite the same name for
  // each case.
  fits_create_file(&f, ("!" + path).c_str(), &status);
  check(status, "creating a test image");
  try {
    // A throw here would leak the open file, so it is closed before the exception goes on.
    skyweave::synth::write_frame_header(f, frame);
  } catch (...) {
    fits_close_file(f, &status);
    throw;
  }
  // CFITSIO calls do nothing once status is nonzero, except that closing still releases the file;
  // one check after the close therefore reports a failed write too.
  fits_write_img(f, TDOUBLE, 1, static_cast<LONGLONG>(values.size()),
                 const_cast<double*>(values.data()), &status);
  fits_close_file(f, &status);
  check(status, "writing a test image");
}

void write_grid_sample_table(const TempDir& dir, const std::string& name, int g) {
  skyweave::synth::write_tarn_table(dir, name, skyweave::synth::grid_sample_table(g, true));
}

OutputToInput::OutputToInput(const FrameDescription& frame, const FrameDescription& grid,
                             long offset_x, long offset_y)
    : frame_(skyweave::synth::frame_wcs(frame)),
      grid_(skyweave::synth::frame_wcs(grid)),
      offset_x_(offset_x),
      offset_y_(offset_y) {}

bool OutputToInput::centre(long i, long j, double* x, double* y) const {
  double ra = 0.0, dec = 0.0;
  int offscale = 0;
  pix2wcs(grid_.get(), i + 1.0 + offset_x_, j + 1.0 + offset_y_, &ra, &dec);
  wcs2pix(frame_.get(), ra, dec, x, y, &offscale);
  // Values other than 1 pass, so a position that projects but lies beyond the frame's edge is
  // still usable.
  return offscale != 1;
}

std::vector<std::size_t> unreached_outputs(const WarpOutputs& out, const OutputToInput& map, int n,
                                           double margin) {
  std::vector<std::size_t> found;
  const long nx = out.image.nx(), ny = out.image.ny();
  for (long j = 0; j < ny; ++j) {
    for (long i = 0; i < nx; ++i) {
      double x = 0, y = 0;
      map.centre(i, j, &x, &y);
      // Pixel centres are whole numbers, so the frame spans 0.5 to n + 0.5: n = 24 with margin 3.5
      // gives -3 to 28.
      const double lo = 0.5 - margin, hi = n + 0.5 + margin;
      if (x < lo || x > hi || y < lo || y > hi) {
        found.push_back(static_cast<std::size_t>(j * nx + i));
      }
    }
  }
  return found;
}

double flux_by_coverage(const WarpOutputs& out) {
  double s = 0.0;
  for (std::size_t k = 0; k < out.image.pixels.size(); ++k) {
    // A blank pixel times zero coverage is still NaN and would spoil the whole sum.
    if (out.cov.pixels[k] != 0.0) s += out.image.pixels[k] * out.cov.pixels[k];
  }
  return s;
}

double flux_by_value(const WarpOutputs& out) {
  double s = 0.0;
  for (double v : out.image.pixels) {
    if (!std::isnan(v)) s += v;
  }
  return s;
}

double sum(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return s;
}

}  // namespace warp_run
