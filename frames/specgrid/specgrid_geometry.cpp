/*
 * Does the vector and angle arithmetic behind a set's slit line and keeps no state between calls.
 * Positions become unit vectors, pairs of vectors give angles, and the chosen ends must pass
 * through specgrid_order_ends before specgrid_rotation, whose result depends on which end comes
 * first. Positions and rotations are in degrees, but specgrid_acos and specgrid_angle return
 * radians, so their callers divide by kSpecgridDegToRad.
 */
#include "frames/specgrid/specgrid_geometry.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "frames/specgrid/specgrid.h"

void specgrid_direction(double ra, double colat, double d[3]) {
  const double a = ra * kSpecgridDegToRad;
  const double t = colat * kSpecgridDegToRad;
  d[0] = std::cos(a) * std::sin(t);
  d[1] = std::sin(a) * std::sin(t);
  d[2] = std::cos(t);
}

double specgrid_acos(double x) {
  if (std::isnan(x)) return x;
  if (x > 1.0) x = 1.0;
  if (x < -1.0) x = -1.0;
  return std::acos(x);
}

double specgrid_dot(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double specgrid_angle(const double a[3], const double b[3]) {
  // The cosine alone loses the angle near 0 (acos(1 - 1 ulp) is already
  // 1.5e-8 rad); the sine from the cross product keeps it, and a direction
  // with itself gives exactly 0.
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
  return std::atan2(std::sqrt(specgrid_dot(c, c)), specgrid_dot(a, b));
}

int specgrid_slit_kind(double pa) {
  if (std::fabs(pa) < 0.1) return kSlitPaZero;
  if (std::fabs(std::fabs(pa) - 180.0) < 0.1) return kSlitPaHalfTurn;
  return kSlitOblique;
}

double specgrid_ra_difference(double a, double b) {
  // fmod keeps the sign of a - b, so both sides need a correction: 1 - 359 gives -358 and then 2,
  // while 359 - 1 gives 358 and then -2.
  double d = std::fmod(a - b, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

void specgrid_order_ends(int kind, double pa, const std::vector<double>& ra,
                         const std::vector<double>& colat, int* l, int* m) {
  // The comparisons are strict, so tied ends keep the order they came in.
  bool swap = false;
  if (kind == kSlitPaZero) {
    swap = colat[*l] < colat[*m];
  } else if (kind == kSlitPaHalfTurn) {
    swap = colat[*l] > colat[*m];
  } else if (pa < 0.0) {
    swap = specgrid_ra_difference(ra[*l], ra[*m]) < 0.0;
  } else if (pa > 0.0) {
    swap = specgrid_ra_difference(ra[*l], ra[*m]) > 0.0;
  }
  if (swap) std::swap(*l, *m);
}

double specgrid_rotation(double colat_l, double colat_m, double span, double pa) {
  const double sin_span = std::sin(span * kSpecgridDegToRad);
  if (sin_span == 0.0) return 0.0;
  const double ratio = std::sin((colat_l - colat_m) * kSpecgridDegToRad) / sin_span;
  const double rot = specgrid_acos(ratio) / kSpecgridDegToRad;
  // The test on rot keeps a zero rotation from turning into -0.
  return (pa > 0.0 && rot != 0.0) ? -rot : rot;
}

void specgrid_centre_ra_dec(const double c[3], double ra_fallback, double* ra, double* dec) {
  *dec = 90.0 - specgrid_acos(c[2]) / kSpecgridDegToRad;
  if (c[0] == 0.0 && c[1] == 0.0) {
    *ra = ra_fallback;
    return;
  }
  // The full turn is added in radians: with the program's degree factor a
  // full turn is not exactly 360 of its degrees.
  double a = std::atan2(c[1], c[0]);
  if (a < 0.0) a += 2.0 * M_PI;
  *ra = a / kSpecgridDegToRad;
}

// Mirrors specgrid_order_ends: in each case the side that end l lies on is the negative one.
// Change the two together, or the offsets run against the rotation.
bool specgrid_offset_is_negative(int kind, double pa, double ra, double colat, double centre_ra,
                                 double centre_colat) {
  if (kind == kSlitPaZero) return colat > centre_colat;
  if (kind == kSlitPaHalfTurn) return colat < centre_colat;
  if (pa < 0.0) return specgrid_ra_difference(ra, centre_ra) > 0.0;
  if (pa > 0.0) return specgrid_ra_difference(ra, centre_ra) < 0.0;
  return false;
}

double specgrid_no_negative_zero(double x, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, x);
  // At 6 decimals -0.0000004 prints as "-0.000000" and becomes 0, while -0.0000006 prints as
  // "-0.000001" and is returned unrounded.
  if (text[0] != '-') return x;
  for (const char* p = text + 1; *p != '\0'; ++p) {
    if (*p != '0' && *p != '.') return x;
  }
  return 0.0;
}
