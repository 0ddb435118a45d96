// Helpers of the two-plane tests: frames from the synthetic-frame writer,
// the libwcs reference path, and the relative rotation measured through it.
#pragma once

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "support/twoplane/twoplane.h"
#include "synth/fits_frames.h"

namespace twoplane_test {

using skyweave::WcsPtr;
using skyweave::synth::FrameDescription;
using skyweave::synth::FrameProjection;

constexpr double kDeg = 0.0174532925199433;

inline FrameDescription frame(double ra, double dec, double crota2 = 0.0,
                              FrameProjection proj = FrameProjection::kTan, long nx = 200,
                              long ny = 150, double scale_arcsec = 2.0) {
  FrameDescription f;
  f.nx = nx;
  f.ny = ny;
  f.ra = ra;
  f.dec = dec;
  f.crota2 = crota2;
  f.projection = proj;
  f.cdelt1 = -scale_arcsec / 3600.0;
  f.cdelt2 = scale_arcsec / 3600.0;
  return f;
}

// A GRF-like plane in galactic coordinates, built by wcs_qorv_init with its
// card echo kept out of the test output.
inline WcsPtr galactic_plane(double glon, double glat, int nx, int ny, double scale_deg) {
  const double cd[4] = {-scale_deg, 0.0, 0.0, scale_deg};
  ::testing::internal::CaptureStdout();
  WcsPtr w = wcs_qorv_init(nx, ny, "GLON-TAN", "GLAT-TAN", 0.5 * (nx + 1), 0.5 * (ny + 1), glon,
                           glat, cd, 0, 0, 0, 2000, 2000.0);
  ::testing::internal::GetCapturedStdout();
  return w;
}

// libwcs reference: pixel of plane a -> sky -> other system -> pixel of b
// (both WCS with libwcs' own distortion off). False when off scale.
inline bool libwcs_map(WorldCoor* a, WorldCoor* b, double x, double y, double* X, double* Y) {
  double lon = 0.0, lat = 0.0;
  pix2wcs(a, x, y, &lon, &lat);
  if (a->offscl) return false;
  wcscon(a->sysin, b->sysin, 0.0, 0.0, &lon, &lat, 0.0);
  int off = 0;
  wcs2pix(b, lon, lat, X, Y, &off);
  return off != 1;
}

// Rotation t [rad] of plane a relative to plane b at pixel (x, y) of a, in
// the sense of CROTA2: the Jacobian of b -> a is proportional to
// [[cos t, -sin t], [sin t, cos t]].
inline double measured_rotation(WorldCoor* a, WorldCoor* b, double x, double y) {
  const double h = 0.5;
  double px[2], mx[2], py[2], my[2];
  libwcs_map(a, b, x + h, y, &px[0], &px[1]);
  libwcs_map(a, b, x - h, y, &mx[0], &mx[1]);
  libwcs_map(a, b, x, y + h, &py[0], &py[1]);
  libwcs_map(a, b, x, y - h, &my[0], &my[1]);
  const double j00 = px[0] - mx[0], j01 = py[0] - my[0], j10 = px[1] - mx[1], j11 = py[1] - my[1];
  const double det = j00 * j11 - j01 * j10;
  const double i00 = j11 / det, i01 = -j01 / det, i10 = -j10 / det, i11 = j00 / det;
  return std::atan2(i10 - i01, i00 + i11);
}

// Rotation of plane 1 relative to plane 2 as the record holds it.
inline double record_rotation(const TwoPlaneRecord& r) {
  const double c = r.cos_rot1 * r.cos_rot2 + r.sin_rot1 * r.sin_rot2;
  const double s = r.sin_rot1 * r.cos_rot2 - r.cos_rot1 * r.sin_rot2;
  return std::atan2(s, c);
}

inline double angle_diff(double a, double b) { return std::remainder(a - b, 2 * M_PI); }

}  // namespace twoplane_test
