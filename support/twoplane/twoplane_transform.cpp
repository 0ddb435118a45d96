// The four two-plane transforms. The direct route only reads the record:
// per call two 2 x 2 products, at most two square roots, one rotation and
// the SIP evaluations.
#include <cmath>

#include "support/polygon/nanvalue.h"
#include "support/twoplane/twoplane.h"
#include "support/twoplane/twoplane_internal.h"

namespace {

using twoplane_detail::kDegToRad;
using twoplane_detail::proj_is;

// Bounds test of a finite or non-finite result against an image of nx x ny.
int on_image(double x, double y, double nx, double ny) {
  if (iznanorinfd(x) || iznanorinfd(y)) return kTwoPlaneUnmappable;
  if (x < 0.5 || x > nx + 0.5 || y < 0.5 || y > ny + 0.5) return kTwoPlaneOffImage;
  return kTwoPlaneOnImage;
}

// What a route reads of one plane of the record.
struct PlaneSide {
  const char* proj;
  const double* refpix;
  const double* cd;
  const double* cdinv;
  const DistCoeff* dist;  // null: no distortion on this plane
  WorldCoor* wcs;         // sky route only
  int sys;                // sky route only
  int nx, ny;
};

// Plane 1 or 2 of the record as a route reads it.
inline PlaneSide plane_side(const TwoPlaneRecord* rec, int plane) {
  if (plane == 1)
    return {rec->proj1, rec->refpix1, rec->cd1, rec->cdinv1,
            rec->hasdist1 > 0 ? &rec->dist1 : nullptr, rec->wcs1, rec->sys1, rec->nx[0],
            rec->ny[0]};
  return {rec->proj2, rec->refpix2, rec->cd2, rec->cdinv2,
          rec->hasdist2 > 0 ? &rec->dist2 : nullptr, rec->wcs2, rec->sys2, rec->nx[1],
          rec->ny[1]};
}

bool is_other(const char p[4]) { return !proj_is(p, "TAN") && !proj_is(p, "SIN"); }

// The direct route from plane `From` (1 or 2) to the other. The direction is
// a template argument so that each direction reads only the record fields it
// needs, as a hand-written route would. `sign` is +1 from plane 1 to plane 2
// (rotation by the separation) and -1 back; the spectral offset is added
// (+1) or taken off (-1) where it replaces the rotation.
//
// This part stops before the target plane's distortion: *ox, *oy are the
// undistorted target position. Result kTwoPlaneOnImage when it could be
// mapped (the bounds are tested by the caller), else kTwoPlaneUnmappable.
template <int From>
int direct_undistorted(const TwoPlaneRecord* rec, double x, double y, double* ox, double* oy) {
  const PlaneSide from = plane_side(rec, From), to = plane_side(rec, 3 - From);
  const double sign = From == 1 ? 1.0 : -1.0;
  const bool spectral_offset =
      proj_is(rec->proj1, "E") && (From == 2 || is_other(rec->proj2));
  if (from.dist != nullptr) {
    undistort(x, y, from.dist, ox, oy);
    x = *ox;
    y = *oy;
  }
  const double dx = x - from.refpix[0], dy = y - from.refpix[1];
  const double xi_deg = from.cd[0] * dx + from.cd[1] * dy;
  const double eta_deg = from.cd[2] * dx + from.cd[3] * dy;
  double xi = xi_deg * kDegToRad, eta = eta_deg * kDegToRad;
  if (proj_is(from.proj, "SIN")) {
    const double r2 = xi * xi + eta * eta;
    if (r2 >= 1.0) return kTwoPlaneUnmappable;
    const double k = 1.0 / std::sqrt(1.0 - r2);
    xi *= k;
    eta *= k;
  }
  const double t = rec->cos_sep - sign * rec->sin_sep * xi;
  if (t <= 0.0) return kTwoPlaneUnmappable;
  double xi2 = (xi * rec->cos_sep + sign * rec->sin_sep) / t;
  double eta2 = eta / t;
  if (proj_is(to.proj, "SIN")) {
    const double k = 1.0 / std::sqrt(1.0 + xi2 * xi2 + eta2 * eta2);
    xi2 *= k;
    eta2 *= k;
  }
  if (spectral_offset) {
    xi2 = xi_deg + sign * rec->sed_offset;
    eta2 = eta_deg;
  } else {
    xi2 /= kDegToRad;
    eta2 /= kDegToRad;
  }
  *ox = to.cdinv[0] * xi2 + to.cdinv[1] * eta2 + to.refpix[0];
  *oy = to.cdinv[2] * xi2 + to.cdinv[3] * eta2 + to.refpix[1];
  return kTwoPlaneOnImage;
}

// The whole direct route from plane `From` to the other.
template <int From>
int direct_leg(const TwoPlaneRecord* rec, double x, double y, double* ox, double* oy) {
  double X = 0.0, Y = 0.0;
  if (direct_undistorted<From>(rec, x, y, &X, &Y) != kTwoPlaneOnImage) {
    *ox = X;  // what the route had reached
    *oy = Y;
    return kTwoPlaneUnmappable;
  }
  const PlaneSide to = plane_side(rec, 3 - From);
  if (to.dist != nullptr) {
    distort(X, Y, to.dist, ox, oy);
  } else {
    *ox = X;
    *oy = Y;
  }
  return on_image(*ox, *oy, to.nx, to.ny);
}

// A row of plane 2 maps onto a straight line of plane 1's undistorted
// pixels when both planes are gnomonic (a great circle is a straight line
// on either tangent plane, and the matrices are linear) and plane 2 has no
// distortion; plane 1's reverse SIP can then be restricted to that line.
bool row_is_line_on_plane1(const TwoPlaneRecord* rec) {
  return rec->initialised == 1 && rec->direct == 1 && proj_is(rec->proj1, "TAN") &&
         proj_is(rec->proj2, "TAN") && rec->hasdist2 <= 0 && rec->hasdist1 > 0;
}

// The sky route from plane `From` (1 or 2) to the other.
template <int From>
int sky_leg(const TwoPlaneRecord* rec, double x, double y, double* ox, double* oy) {
  const PlaneSide from = plane_side(rec, From), to = plane_side(rec, 3 - From);
  if (from.wcs == nullptr || to.wcs == nullptr) return kTwoPlaneNotSetUp;
  if (from.dist != nullptr) {
    undistort(x, y, from.dist, ox, oy);
    x = *ox;
    y = *oy;
  }
  pix2wcs(from.wcs, x, y, ox, oy);
  if (from.wcs->offscl) return kTwoPlaneUnmappable;  // no sky position there
  wcscon(from.sys, to.sys, 0.0, 0.0, ox, oy, 0.0);
  double X = 0.0, Y = 0.0;
  int offscale = 0;
  wcs2pix(to.wcs, *ox, *oy, &X, &Y, &offscale);
  if (offscale == 1) return kTwoPlaneUnmappable;
  if (to.dist != nullptr) {
    distort(X, Y, to.dist, ox, oy);
  } else {
    *ox = X;
    *oy = Y;
  }
  return on_image(*ox, *oy, to.wcs->nxpix, to.wcs->nypix);
}

}  // namespace

int plane1_to_plane2_transform(double x, double y, double* x2, double* y2,
                               const TwoPlaneRecord* rec) {
  *x2 = 0.0;
  *y2 = 0.0;
  if (rec->initialised != 1) return kTwoPlaneNotSetUp;
  if (rec->direct == 0) return plane1_to_sky_to_plane2_transform(x, y, x2, y2, rec);
  return direct_leg<1>(rec, x, y, x2, y2);
}

int plane2_to_plane1_transform(double x, double y, double* x1, double* y1,
                               const TwoPlaneRecord* rec) {
  *x1 = 0.0;
  *y1 = 0.0;
  if (rec->initialised != 1) return kTwoPlaneNotSetUp;
  if (rec->direct == 0) return plane2_to_sky_to_plane1_transform(x, y, x1, y1, rec);
  return direct_leg<2>(rec, x, y, x1, y1);
}

void plane2_to_plane1_row(const double* x, int n, double y, double* x1, double* y1, int* result,
                          const TwoPlaneRecord* rec) {
  if (!row_is_line_on_plane1(rec)) {
    for (int i = 0; i < n; ++i) result[i] = plane2_to_plane1_transform(x[i], y, &x1[i], &y1[i], rec);
    return;
  }
  bool all_mapped = true;
  for (int i = 0; i < n; ++i) {
    x1[i] = y1[i] = 0.0;
    result[i] = direct_undistorted<2>(rec, x[i], y, &x1[i], &y1[i]);
    if (result[i] != kTwoPlaneOnImage) {
      x1[i] = y1[i] = 0.0;
      all_mapped = false;
    }
  }
  if (!all_mapped || !distort_ray(x1, y1, n, &rec->dist1, x1, y1)) {
    for (int i = 0; i < n; ++i) {
      if (result[i] == kTwoPlaneOnImage) distort(x1[i], y1[i], &rec->dist1, &x1[i], &y1[i]);
    }
  }
  for (int i = 0; i < n; ++i) {
    if (result[i] == kTwoPlaneOnImage) result[i] = on_image(x1[i], y1[i], rec->nx[0], rec->ny[0]);
  }
}

int plane1_to_sky_to_plane2_transform(double x, double y, double* x2, double* y2,
                                      const TwoPlaneRecord* rec) {
  *x2 = 0.0;
  *y2 = 0.0;
  if (rec->initialised != 1) return kTwoPlaneNotSetUp;
  return sky_leg<1>(rec, x, y, x2, y2);
}

int plane2_to_sky_to_plane1_transform(double x, double y, double* x1, double* y1,
                                      const TwoPlaneRecord* rec) {
  *x1 = 0.0;
  *y1 = 0.0;
  if (rec->initialised != 1) return kTwoPlaneNotSetUp;
  return sky_leg<2>(rec, x, y, x1, y1);
}
