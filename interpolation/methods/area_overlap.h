// Area-overlap regridding (interpolation method 1): every output pixel's
// quadrilateral is mapped into the input frame and the exact overlap with
// each input pixel weighs it. Pixel conventions: method_geometry.h; the
// overlap library takes continuous coordinates, so corners lose half a pixel
// on the way.
#pragma once

#include "interpolation/methods/regrid_options.h"
#include "support/twoplane/twoplane.h"

// The frame and its uncertainty as method 1 sees them.
struct Interp1Input {
  int nx = 0, ny = 0;                  // grid of the arrays (refined when F >= 1)
  int fine = 0;                        // FINERES F; corners are scaled by F when >= 1
  const double* image = nullptr;
  const double* unc = nullptr;         // null: no uncertainty images
};

// The output sub-image of method 1.
struct Interp1Output {
  int image_x = 0, image_y = 0;
  const double* xe = nullptr;          // image_x + 1 GRF edge x [FITS px]
  const double* ye = nullptr;          // image_y + 1 GRF edge y [FITS px]
  double* image = nullptr;             // image_x*image_y, pre-filled NaN
  double* unc = nullptr;               // same, or null
  double* covg = nullptr;              // same, pre-filled 0
};

// interp1_kernel: area-overlap regridding of one frame.
//   Every output pixel takes the overlap-weighted mean of the non-blank
//   input pixels under its quadrilateral (the four corners mapped through
//   plane2_to_plane1_transform) and coverage = overlap area * rx * ry / F^2.
//   Each corner of a row is transformed once ((ImageX+1)*(ImageY+1)
//   transforms), a row at a time (plane2_to_plane1_row); a pixel with a corner that cannot be mapped (result other
//   than 0 or 1) keeps its pre-fill. No allocation per pixel.
//   Returned: the number of non-blank output pixels.
long interp1_kernel(const TwoPlaneRecord* rec, const Interp1Input& in, const Interp1Output& out,
                    int verbose);

// do_interp_1: method 1 over the methods' records (the driver's entry).
//   Given:    opts (fineres, unc_present, sub-image and edge arrays), frame
//             (nx, ny of the input frame), status (verbose only), rec, the
//             input image and uncertainty (or the refined ones)
//   Returned: out, out_unc, covg as interp1_kernel gives them.
void do_interp_1(const RegridOptions* opts, const ModuleStatus* status, const RegridFrame* frame,
                 const TwoPlaneRecord* rec, const double* image, const double* unc, double* out,
                 double* out_unc, double* covg);
