// Spherical geometry of a slit line: unit directions of sky positions,
// angles between them, the ordering of the two slit ends, the rotation of
// the line, its centre and the signed offset of an exposure along it.
//
// Positions are given as right ascension and colatitude (90 - declination)
// in degrees; a direction is (cos a sin t, sin a sin t, cos t) with a and t
// in radians (kSpecgridDegToRad). Every inverse cosine takes its argument
// clamped to [-1, 1]: dot products of unit vectors and the ratios below can
// exceed 1 by rounding, which would give no number.
#pragma once

#include <vector>

// specgrid_direction: unit direction of (ra, colat) [deg] into d[3].
void specgrid_direction(double ra, double colat, double d[3]);

// specgrid_acos: acos of x clamped to [-1, 1] [rad]; NaN stays NaN.
double specgrid_acos(double x);

// specgrid_dot: a . b.
double specgrid_dot(const double a[3], const double b[3]);

// specgrid_angle: angle between two unit directions [rad], 0 .. pi, from
// both its cosine (dot product) and its sine (length of the cross
// product), so that it stays exact for small angles and is never NaN.
double specgrid_angle(const double a[3], const double b[3]);

// specgrid_slit_kind: kSlitPaZero when |pa| < 0.1, kSlitPaHalfTurn when
// ||pa| - 180| < 0.1, else kSlitOblique (pa [deg]).
int specgrid_slit_kind(double pa);

// specgrid_ra_difference: a - b [deg] wrapped into (-180, 180], so that
// right ascensions on both sides of 0 compare by the shorter way round.
double specgrid_ra_difference(double a, double b);

// specgrid_order_ends: orders the slit ends l, m (indices into ra, colat):
//   kSlitPaZero:     l the southern end (larger colatitude);
//   kSlitPaHalfTurn: l the northern end;
//   kSlitOblique:    pa < 0: l the end of larger RA; pa > 0: of smaller RA
//                    (pa == 0 is not oblique). RAs compare the shorter way
//                    round.
void specgrid_order_ends(int kind, double pa, const std::vector<double>& ra,
                         const std::vector<double>& colat, int* l, int* m);

// specgrid_rotation: rotation of the slit line [deg]: acos(sin(tl - tm) /
// sin(span)), negated when pa > 0 (tl, tm the ends' colatitudes, span
// [deg]). A span of 0 (all slit centres coincide) gives 0.
double specgrid_rotation(double colat_l, double colat_m, double span, double pa);

// specgrid_centre_ra_dec: RA and declination [deg] of a unit direction c:
// RA from both horizontal components (atan2), 0 up to a full turn, the
// inverse of specgrid_direction on both sides of RA 0; declination 90 -
// acos(c[2]). At a pole, where RA is undefined, RA is ra_fallback.
void specgrid_centre_ra_dec(const double c[3], double ra_fallback, double* ra, double* dec);

// specgrid_offset_is_negative: the sign rule of a table row. With the slit
// kind and pa [deg]: kSlitOblique pa < 0: the exposure's RA is greater
// than the centre's; pa > 0: smaller; kSlitPaZero: the exposure lies south
// of the centre (larger colatitude); kSlitPaHalfTurn: north of it.
bool specgrid_offset_is_negative(int kind, double pa, double ra, double colat, double centre_ra,
                                 double centre_colat);

// specgrid_no_negative_zero: x, or +0 when x would be written as zero at
// `decimals` decimals, so that no table shows "-0.000000".
double specgrid_no_negative_zero(double x, int decimals);
