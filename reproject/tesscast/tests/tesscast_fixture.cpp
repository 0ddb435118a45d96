/*
 * Builds the inputs of tesscast's tests and reads its geometry table back. A test fills a pixel
 * array from marks, writes it under a frame's header, and describes the grid in degrees; the
 * parsed rows then show where the program placed each map.
 */
#include "reproject/tesscast/tests/tesscast_fixture.h"

#include <fitsio.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "support/output/fits_keywords.h"
#include "synth/regridded_frames.h"
#include "synth/text_files.h"

namespace tesscast_test {

// NaNs are set after the marks, so a pixel in both lists ends as NaN. A plane count of 0 is taken
// as one plane.
std::vector<double> map_pixels(const FrameDescription& f, const std::vector<Mark>& marks,
                               const std::vector<Mark>& nans) {
  std::vector<double> p(static_cast<std::size_t>(f.nx * f.ny * std::max(1L, f.nz)), 0.0);
  for (const Mark& m : marks) p[m.iy * f.nx + m.ix] = m.value;
  for (const Mark& m : nans) p[m.iy * f.nx + m.ix] = std::numeric_limits<double>::quiet_NaN();
  return p;
}

void write_map(const std::string& path, const FrameDescription& frame,
               const std::vector<double>& pixels) {
  skyweave::synth::write_frame(path, frame);
  fitsfile* f = nullptr;
  int st = 0;
  fits_open_file(&f, path.c_str(), READWRITE, &st);
  // cfitsio calls do nothing once the status is set, and closing still releases the file, so one
  // check at the end covers all three.
  skyweave::write_fits_pixels(f, TDOUBLE, 1, static_cast<LONGLONG>(pixels.size()), pixels.data(),
                              &st);
  fits_close_file(f, &st);
  if (st != 0) throw std::runtime_error("cannot write map " + path);
}

FrameDescription grid_frame(long nx, long ny, double ra, double dec, double cdelt, double crota2) {
  // grf_grid takes arcseconds: a cdelt of 1/3600 degree becomes 1.
  FrameDescription g = skyweave::synth::grf_grid(nx, ny, cdelt * 3600.0, crota2);
  g.ra = ra;
  g.dec = dec;
  return g;
}

std::vector<GeomRow> geometry_rows(const std::string& path) {
  std::vector<GeomRow> rows;
  std::istringstream text(skyweave::synth::read_text_file(path));
  std::string line;
  while (std::getline(text, line)) {
    if (line.empty() || line[0] == '|' || line[0] == '\\') continue;
    std::istringstream in(line);
    // The zeroed row means that a line with too few columns gives zeros, not indeterminate values.
    GeomRow r{};
    in >> r.id >> r.image_x >> r.image_y >> r.offset_x >> r.offset_y >> r.name;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace tesscast_test
