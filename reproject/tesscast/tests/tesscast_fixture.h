// tesscast's test fixture: detection maps (a frame's header with marks for
// pixels), the grid they are cast onto as a GRF table, and the read-back of
// the outputs and the geometry table.
#pragma once

#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"

namespace tesscast_test {

using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;

// One mark: a 0-based pixel and its value.
struct Mark {
  long ix, iy;
  double value;
};

// Pixels of a map: 0 everywhere (every plane), the marks and NaNs on the
// first plane.
std::vector<double> map_pixels(const FrameDescription& frame, const std::vector<Mark>& marks,
                               const std::vector<Mark>& nans = {});

// Writes the frame's header and `pixels` (nx*ny*max(nz,1)) to path.
void write_map(const std::string& path, const FrameDescription& frame,
               const std::vector<double>& pixels);

// The grid as a frame description (CDELT/CROTA2 form, reference pixel at
// its centre) at (ra, dec) with pixels of cdelt [deg]; its GRF table is
// written with skyweave::synth::write_grf_table.
FrameDescription grid_frame(long nx, long ny, double ra, double dec, double cdelt, double crota2);

// The rows of a geometry table: every line that starts with a blank and a
// digit, split into id, sizes, offsets and name.
struct GeomRow {
  int id, image_x, image_y, offset_x, offset_y;
  std::string name;
};
std::vector<GeomRow> geometry_rows(const std::string& path);

}  // namespace tesscast_test
