// Cubic convolution regridding (interpolation method 4) with the
// one-parameter kernel h whose free parameter is ALPHA (a):
//   d < 1:  h(d) = (a + 2) d^3 - (a + 3) d^2 + 1
//   d >= 1: h(d) = a d^3 - 5a d^2 + 8a d - 4a   (0 at d = 2)
// d being a distance in input pixels; a pixel's weight is h(dx) h(dy).
//
// Backward (without CONSERVE_FLUX): every output pixel centre is mapped into
// the input frame and takes the kernel-weighted sum of the 4 x 4 input
// pixels around it, renormalised for the weight missing at the image edge
// or on blank pixels. Forward (CONSERVE_FLUX): every input pixel centre is
// mapped onto the GRF and its value is spread over the output pixels within
// two input pixels of it, the kernel stretched to the input pixel scale.
// In spectral mode (SED) both directions use one row (4 x 1). Pixel
// conventions: method_geometry.h.
#pragma once

#include <vector>

#include "interpolation/methods/method_geometry.h"
#include "interpolation/methods/regrid_options.h"
#include "support/twoplane/twoplane.h"

// Status code of the forward direction when its work arrays cannot be
// allocated (COMPUTE_RESULTS, MALLOC_FAILED).
constexpr int kCubicNoMemory = 0x110071;

// cubic_convolution_kernel: h(d) for a distance d >= 0 [input px] and the
// free parameter a.
inline double cubic_convolution_kernel(double d, double a) {
  if (d < 1.0) return ((a + 2.0) * d - (a + 3.0)) * d * d + 1.0;
  return ((a * d - 5.0 * a) * d + 8.0 * a) * d - 4.0 * a;
}

// The run parameters of one frame's method-4 run.
struct CubicParams {
  double alpha = -0.5;     // ALPHA
  int max_bad_pixels = 0;  // MAX_BAD_PIXELS: blank non-closest points allowed
  bool with_unc = false;   // uncertainty images are given
  bool spectral = false;   // SED: one-row neighbourhoods
  bool verbose = false;    // the module's verbose flag
  bool debug = false;      // debug trace, switched on at the debug pixel
};

// cubic_params: the run parameters both directions start from (debug off);
// uncertainties are used when opts->unc_present and both unc and out_unc
// are given.
CubicParams cubic_params(const RegridOptions* opts, const ModuleStatus* status,
                         const double* unc, const double* out_unc);

// cubic_geometry: the sub-image geometry of a frame's run; the input size is
// the frame's nx, ny, in spectral mode (opts->sed) the auxiliary aux_nx, aux_ny.
InterpGeometry cubic_geometry(const RegridOptions* opts, const RegridFrame* frame);

// One backward sample.
struct CubicSample {
  double image;  // NaN when the sample is rejected
  double unc;    // NaN when rejected; only meaningful with uncertainties
  double covg;   // 1 - missing weight; 0 when rejected
};

// The forward work arrays: h(dx), h(dy) and output index of every
// neighbourhood point of one input pixel.
struct CubicWork {
  std::vector<double> hx, hy;
  std::vector<long> index;
};

// do_interp_4: the forward direction with opts->conserve_flux, else the
// backward one.
// Given:    opts    alpha, max_bad_pixels, conserve_flux, sed, debug_mode,
//                   debug_x, debug_y, unc_present, the sub-image and (for the
//                   backward direction) its edge arrays
//           status  verbose flag read; the forward direction sets 0x110071
//                   when its work arrays cannot be allocated (message
//                   printed, nothing interpolated)
//           plane   the frame's two-plane record, read only
//           frame   nx, ny of the input frame; in spectral mode aux_nx,
//                   aux_ny (the auxiliary frame) are the input size
//           image, unc  input frame and uncertainty
// Returned: out, out_unc, covg, bad_covg (image_x*image_y each) as the two
//           directions below say. Pre-fill by the caller: out and out_unc 0
//           with conserve_flux, NaN without; covg and bad_covg 0.
void do_interp_4(const RegridOptions* opts, ModuleStatus* status, const TwoPlaneRecord* plane,
                 const RegridFrame* frame, const double* image, const double* unc,
                 double* out, double* out_unc, double* covg, double* bad_covg);

// do_interp_4_plane2_to_plane1 (backward): per output pixel, the sample of
// do_cubic_plane2_to_plane1 at its centre when the centre maps onto the
// input frame (transform result 0); other pixels keep the pre-fill. The bad
// coverage is never written.
void do_interp_4_plane2_to_plane1(const RegridOptions* opts, ModuleStatus* status,
                                  const TwoPlaneRecord* plane, const RegridFrame* frame,
                                  const double* image, const double* unc, double* out,
                                  double* out_unc, double* covg, double* bad_covg);

// do_interp_4_plane1_to_plane2 (forward): every input pixel whose centre
// maps onto the GRF (result 0) is spread by do_cubic_plane1_to_plane2. Then
// per output pixel: coverage <= 0 makes the image NaN; a bad coverage b != 0
// replaces a positive coverage by 1 - b; image and uncertainty are divided by
// 1 - b. A pixel with b >= 1 ends NaN (image and uncertainty) with coverage 0.
void do_interp_4_plane1_to_plane2(const RegridOptions* opts, ModuleStatus* status,
                                  const TwoPlaneRecord* plane, const RegridFrame* frame,
                                  const double* image, const double* unc, double* out,
                                  double* out_unc, double* covg, double* bad_covg);

// do_cubic_plane2_to_plane1: the backward kernel at (x, y), continuous
// coordinates of an nx x ny input.
//   Neighbourhood: (xc, yc) the centre of the pixel that holds (x, y)
//   (trunc, continuous_centre_at); sx = -1 when
//   x < xc else +1 (sy alike); columns xc, xc + sx, xc + 2sx, xc - sx; rows
//   yc, yc + sy, yc + 2sy, then the row behind yc - sy (spectral: row yc
//   only). The closest points are the 2 x 2 (spectral 2 x 1) that bracket
//   the sample. Points off the image and blank points add their weight to
//   the missing weight. Inside points are examined when dx < 2 and dy < 2
//   (row behind: <= 2).
//   Result: with no blank closest point and at most p->max_bad_pixels blank
//   other points, covg = 1 - missing weight and image, unc = the weighted
//   sums divided by covg; otherwise NaN, NaN, 0.
CubicSample do_cubic_plane2_to_plane1(const CubicParams* p, const ModuleStatus* status, int nx,
                                      int ny, const double* image, const double* unc, double x,
                                      double y);

// do_cubic_plane1_to_plane2: spreads one input pixel landing at (X, Y),
// sub-image library coordinates, over the output pixels whose centres lie
// less than two input pixels away on both axes and inside the sub-image.
//   rx, ry: input pixel size in output pixels; nonint: a ratio is not a
//   whole number, and then the weights are normalised to sum to rx*ry.
//   A good pixel (value not NaN, and unc not NaN with uncertainties) adds
//   weight*value to out, weight*unc to out_unc and weight to covg; a blank
//   one adds weight to bad_covg. work holds at least (2Nx+1)(2Ny+1)
//   entries, Nx = trunc(2rx + 0.5), Ny = trunc(2ry + 0.5).
void do_cubic_plane1_to_plane2(const CubicParams* p, const ModuleStatus* status, int image_x,
                               int image_y, double X, double Y, double rx, double ry, bool nonint,
                               double value, double unc_value, CubicWork* work, double* out,
                               double* out_unc, double* bad_covg, double* covg);
