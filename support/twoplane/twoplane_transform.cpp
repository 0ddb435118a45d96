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

// One direction of the direct route. `sign` is +1 from plane 1 to plane 2
// (rotation by the separation) and -1 back; the spectral offset is added
// (+1) or taken off (-1).
struct DirectLeg {
  const char* from_proj;
  const char* to_proj;
  const double* from_refpix;
  const double* to_refpix;
  const double* cd;
  const double* cdinv;
  const DistCoeff* undist;  // null: no distortion on the starting plane
  const DistCoeff* dist;    // null: none on the target plane
  double sign;
  bool spectral_offset;     // the spectral offset replaces the rotation
  int nx, ny;
};

int direct_leg(const DirectLeg& leg, const TwoPlaneRecord* rec, double x, double y, double* ox,
               double* oy) {
  if (leg.undist != nullptr) {
    undistort(x, y, leg.undist, ox, oy);
    x = *ox;
    y = *oy;
  }
  const double dx = x - leg.from_refpix[0], dy = y - leg.from_refpix[1];
  const double xi_deg = leg.cd[0] * dx + leg.cd[1] * dy;
  const double eta_deg = leg.cd[2] * dx + leg.cd[3] * dy;
  double xi = xi_deg * kDegToRad, eta = eta_deg * kDegToRad;
  if (proj_is(leg.from_proj, "SIN")) {
    const double r2 = xi * xi + eta * eta;
    if (r2 >= 1.0) return kTwoPlaneUnmappable;
    const double k = 1.0 / std::sqrt(1.0 - r2);
    xi *= k;
    eta *= k;
  }
  const double t = rec->cos_sep - leg.sign * rec->sin_sep * xi;
  if (t <= 0.0) return kTwoPlaneUnmappable;
  double xi2 = (xi * rec->cos_sep + leg.sign * rec->sin_sep) / t;
  double eta2 = eta / t;
  if (proj_is(leg.to_proj, "SIN")) {
    const double k = 1.0 / std::sqrt(1.0 + xi2 * xi2 + eta2 * eta2);
    xi2 *= k;
    eta2 *= k;
  }
  if (leg.spectral_offset) {
    xi2 = xi_deg + leg.sign * rec->sed_offset;
    eta2 = eta_deg;
  } else {
    xi2 /= kDegToRad;
    eta2 /= kDegToRad;
  }
  const double X = leg.cdinv[0] * xi2 + leg.cdinv[1] * eta2 + leg.to_refpix[0];
  const double Y = leg.cdinv[2] * xi2 + leg.cdinv[3] * eta2 + leg.to_refpix[1];
  if (leg.dist != nullptr) {
    distort(X, Y, leg.dist, ox, oy);
  } else {
    *ox = X;
    *oy = Y;
  }
  return on_image(*ox, *oy, leg.nx, leg.ny);
}

bool is_other(const char p[4]) { return !proj_is(p, "TAN") && !proj_is(p, "SIN"); }

// Sky route from plane `a` to plane `b`.
int sky_leg(WorldCoor* wa, WorldCoor* wb, int sys_a, int sys_b, const DistCoeff* undist,
            const DistCoeff* dist, double x, double y, double* ox, double* oy) {
  if (wa == nullptr || wb == nullptr) return kTwoPlaneNotSetUp;
  if (undist != nullptr) {
    undistort(x, y, undist, ox, oy);
    x = *ox;
    y = *oy;
  }
  pix2wcs(wa, x, y, ox, oy);
  if (wa->offscl) return kTwoPlaneUnmappable;  // no sky position there
  wcscon(sys_a, sys_b, 0.0, 0.0, ox, oy, 0.0);
  double X = 0.0, Y = 0.0;
  int offscale = 0;
  wcs2pix(wb, *ox, *oy, &X, &Y, &offscale);
  if (offscale == 1) return kTwoPlaneUnmappable;
  if (dist != nullptr) {
    distort(X, Y, dist, ox, oy);
  } else {
    *ox = X;
    *oy = Y;
  }
  return on_image(*ox, *oy, wb->nxpix, wb->nypix);
}

}  // namespace

int plane1_to_plane2_transform(double x, double y, double* x2, double* y2,
                               const TwoPlaneRecord* rec) {
  *x2 = 0.0;
  *y2 = 0.0;
  if (rec->initialised != 1) return kTwoPlaneNotSetUp;
  if (rec->direct == 0) return plane1_to_sky_to_plane2_transform(x, y, x2, y2, rec);
  const DirectLeg leg{rec->proj1,
                      rec->proj2,
                      rec->refpix1,
                      rec->refpix2,
                      rec->cd1,
                      rec->cdinv2,
                      rec->hasdist1 > 0 ? &rec->dist1 : nullptr,
                      rec->hasdist2 > 0 ? &rec->dist2 : nullptr,
                      1.0,
                      is_other(rec->proj2) && proj_is(rec->proj1, "E"),
                      rec->nx[1],
                      rec->ny[1]};
  return direct_leg(leg, rec, x, y, x2, y2);
}

int plane2_to_plane1_transform(double x, double y, double* x1, double* y1,
                               const TwoPlaneRecord* rec) {
  *x1 = 0.0;
  *y1 = 0.0;
  if (rec->initialised != 1) return kTwoPlaneNotSetUp;
  if (rec->direct == 0) return plane2_to_sky_to_plane1_transform(x, y, x1, y1, rec);
  const DirectLeg leg{rec->proj2,
                      rec->proj1,
                      rec->refpix2,
                      rec->refpix1,
                      rec->cd2,
                      rec->cdinv1,
                      rec->hasdist2 > 0 ? &rec->dist2 : nullptr,
                      rec->hasdist1 > 0 ? &rec->dist1 : nullptr,
                      -1.0,
                      proj_is(rec->proj1, "E"),
                      rec->nx[0],
                      rec->ny[0]};
  return direct_leg(leg, rec, x, y, x1, y1);
}

int plane1_to_sky_to_plane2_transform(double x, double y, double* x2, double* y2,
                                      const TwoPlaneRecord* rec) {
  *x2 = 0.0;
  *y2 = 0.0;
  if (rec->initialised != 1) return kTwoPlaneNotSetUp;
  return sky_leg(rec->wcs1, rec->wcs2, rec->sys1, rec->sys2,
                 rec->hasdist1 > 0 ? &rec->dist1 : nullptr,
                 rec->hasdist2 > 0 ? &rec->dist2 : nullptr, x, y, x2, y2);
}

int plane2_to_sky_to_plane1_transform(double x, double y, double* x1, double* y1,
                                      const TwoPlaneRecord* rec) {
  *x1 = 0.0;
  *y1 = 0.0;
  if (rec->initialised != 1) return kTwoPlaneNotSetUp;
  return sky_leg(rec->wcs2, rec->wcs1, rec->sys2, rec->sys1,
                 rec->hasdist2 > 0 ? &rec->dist2 : nullptr,
                 rec->hasdist1 > 0 ? &rec->dist1 : nullptr, x, y, x1, y1);
}
