// Drizzle regridding (interpolation method 2): every input pixel is shrunk
// about its centre by the drizzle factor, its corners are mapped forward
// onto the grid reference frame (GRF) and its value is spread over the
// output pixels in proportion to the exact overlap area of the shrunk
// footprint. Pixel conventions: method_geometry.h.
#pragma once

#include "interpolation/methods/method_geometry.h"
#include "interpolation/methods/regrid_options.h"
#include "support/twoplane/twoplane.h"

// drizzle_corners: the corners (left, bottom), (right, bottom), (right,
// top), (left, top) of input pixel (i, j) shrunk to lo .. hi of its width
// and height (lo = (1 - d) / 2, hi = (1 + d) / 2 for the drizzle factor d),
// mapped forward and given as sub-image library coordinates of g.
//   Result: false when a corner cannot be mapped (transform result other
//           than 0 or 1).
bool drizzle_corners(const TwoPlaneRecord* plane, const InterpGeometry& g, int i, int j, double lo,
                     double hi, double* X, double* Y);

// do_interp_2
// Given:    opts    driz_fac d, unc_present, the sub-image (image_x,
//                   image_y, offset_x, offset_y)
//           status  only its verbose flag is read; the code is never set
//           plane   the frame's two-plane record (plane 1 the frame, plane 2
//                   the GRF), read only
//           frame   nx, ny of the input frame
//           image, unc  the input frame and its uncertainty (nx*ny values
//                   each; unc read only when opts->unc_present and it is not
//                   null); NaN = blank
// Returned: out, out_unc, covg  image_x*image_y values each, pre-filled with
//                   0 by the caller (this method accumulates into them):
//                   out = overlap-weighted mean of the input values whose
//                   shrunk footprints touch the pixel, out_unc the same mean
//                   of the uncertainties, covg = sum of overlap / d^2 in
//                   output pixels; pixels no contribution reached are NaN
//                   with coverage 0.
// An input pixel is skipped whole when its value (or, with uncertainties,
// its uncertainty) is NaN or a corner cannot be mapped (transform result
// other than 0 or 1). A drizzle factor of 0 or one that is not finite
// spreads nothing (the argument checks refuse it before any frame).
void do_interp_2(const RegridOptions* opts, const ModuleStatus* status,
                 const TwoPlaneRecord* plane, const RegridFrame* frame, const double* image,
                 const double* unc, double* out, double* out_unc, double* covg);
