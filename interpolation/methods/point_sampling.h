// Grid and free-form point sampling (interpolation methods 3 and 5): every
// input pixel is sampled at a set of points, each point is mapped forward
// onto the grid reference frame (GRF) and adds the pixel's weighted flux
// share to the output pixel it lands in. Samples on blank input pixels go
// into a bad-coverage image, which then reshapes the coverage. Pixel
// conventions: method_geometry.h.
#pragma once

#include <vector>

#include "interpolation/methods/freeform_table.h"
#include "interpolation/methods/regrid_options.h"
#include "support/twoplane/twoplane.h"

// One sample point: its offset inside the input pixel from the pixel's
// lower-left corner [px] and its weight.
struct SamplePoint {
  double x, y, w;
};

// The regular grid of method 3: g x g points at the centres of the g x g
// equal cells of the pixel (cell (m, n) at offsets continuous_centre(m) / g,
// continuous_centre(n) / g), n outer and m inner, each of weight 1/g^2. No
// points for g < 1.
std::vector<SamplePoint> sampling_grid_points(int g);

// The points of a free-form table, in row order.
std::vector<SamplePoint> sampling_table_points(const FreeFormTable* table);

// do_interp_3 (grid of opts->grid_ratio x grid_ratio points) and
// do_interp_5 (the points of the free-form table opts->freeflow_in, read
// anew for every frame with read_FF_table).
// Given:    opts    grid_ratio, unc_present, the sub-image (image_x,
//                   image_y, offset_x, offset_y)
//           status  its verbose flag prints the trace; do_interp_5 returns
//                   at once when its code is not 0 and leaves the outputs
//                   as pre-filled when the table cannot be read (the code
//                   then holds read_FF_table's status); do_interp_3 never
//                   sets it
//           plane   the frame's two-plane record, read only
//           frame   nx, ny of the input frame
//           image, unc  the input frame and its uncertainty (nx*ny each)
// Returned: out, out_unc, covg, bad_covg  image_x*image_y values each,
//                   pre-filled with 0 by the caller. A point adds w*rx*ry to
//                   the bad coverage when its pixel is blank (value NaN, or
//                   uncertainty NaN with uncertainties), else w*value*rx*ry to
//                   out, w*unc*rx*ry to out_unc and w*rx*ry to covg. Then an
//                   output pixel with coverage > 0 and bad coverage b != 0
//                   gets coverage 1 - b (0 once b >= 1); coverage 0 makes it
//                   NaN, otherwise out and out_unc are divided by the coverage.
// A point is dropped when its transform result is not 0 or it lands outside
// the sub-image.
void do_interp_3(const RegridOptions* opts, const ModuleStatus* status,
                 const TwoPlaneRecord* plane, const RegridFrame* frame, const double* image,
                 const double* unc, double* out, double* out_unc, double* covg, double* bad_covg);
void do_interp_5(const RegridOptions* opts, ModuleStatus* status, const TwoPlaneRecord* plane,
                 const RegridFrame* frame, const double* image, const double* unc, double* out,
                 double* out_unc, double* covg, double* bad_covg);
