// Two-plane transforms: pixel positions of plane 1 (as a rule an input frame
// with its SIP distortion) carried to plane 2 (as a rule the grid reference
// frame) and back.
//
// Two routes, chosen once at set-up. The direct route goes from tangent plane
// to tangent plane (plane 1 TAN, SIN or the spectral "E"; plane 2 TAN, SIN or
// "SED"): each plane's matrix is turned so that the first axis of its tangent
// plane runs along the great circle through both tangent points, and the two
// tangent planes are then related by one rotation about that circle's
// normal. The sky route goes through sky coordinates with libwcs and serves
// every other projection.
//
// Pixel convention: FITS pixel coordinates on both planes (the first pixel's
// centre is 1.0, pixel i covers i - 0.5 .. i + 0.5). A position is on a
// plane's image when 0.5 <= x <= NAXIS1 + 0.5 and 0.5 <= y <= NAXIS2 + 0.5.
//
// SIP is applied only by our own undistort/distort: every WCS the set-up
// builds or copies has libwcs' own distortion (distcode) switched off.
//
// Ownership: TwoPlaneRecord is a plain, trivially copyable value. On the sky
// route it points to two private WCS clones; they belong to the record that
// was set up (its owner, recorded by address), never to a copy. Copies may
// be used for transforms while the owner lives, and must not outlive it. A
// new set-up of the owner, or Release_TwoPlane on it, releases the clones;
// set-up or release of a copy only clears the copy.
#pragma once

#include "libsrc/distort/distort.h"
#include "support/common/wcstools.h"

// Transform results.
enum TwoPlaneResult {
  kTwoPlaneNotSetUp = -1,   // the record's initialised is not 1
  kTwoPlaneOnImage = 0,     // the result lies on the target image
  kTwoPlaneOffImage = 1,    // the result lies off it
  kTwoPlaneUnmappable = 2,  // beyond a projection limit, off scale, or not finite
};

struct TwoPlaneRecord {
  char proj1[4];        // projection code of plane 1 (WCS ptype, at most 3 characters)
  char proj2[4];        // projection code of plane 2
  int direct;           // 1 direct route, 0 sky route
  WorldCoor* wcs1;      // sky route: the owner's clone of plane 1's WCS
  WorldCoor* wcs2;      // sky route: the owner's clone of plane 2's WCS
  int sys1;             // coordinate system of plane 1 (WCS sysin)
  int sys2;             // coordinate system of plane 2
  double refpix1[2];    // reference pixel of plane 1 (x, y) [FITS px]
  double refpix2[2];    // reference pixel of plane 2
  double cos_sep;       // cosine of the angle between the two tangent points
  double sin_sep;       // its sine
  double inc1[2];       // increments of plane 1 (xinc, yinc) [deg/px]
  double inc2[2];       // increments of plane 2
  int nx[2];            // first-axis sizes of plane 1 and plane 2 (truncated)
  int ny[2];            // second-axis sizes of plane 1 and plane 2
  DistCoeff dist1;      // SIP coefficients of plane 1
  DistCoeff dist2;      // SIP coefficients of plane 2
  int hasdist1;         // plane 1's distortion applies when positive
  int hasdist2;         // plane 2's distortion applies when positive
  int initialised;      // 1 once a set-up succeeded
  double cd1[4];        // plane 1's turned matrix, row-major: pixel offset -> tangent plane [deg]
  double cdinv1[4];     // its inverse
  double cd2[4];        // plane 2's turned matrix
  double cdinv2[4];     // its inverse
  double sed_offset;    // spectral pairs: plane 2's xref minus plane 1's [deg]
  // Rotation of each plane's pixel axes, as cosine and sine. Combined as
  // c = cos_rot1 cos_rot2 + sin_rot1 sin_rot2, s = sin_rot1 cos_rot2 -
  // cos_rot1 sin_rot2, they give the rotation t of plane 1 relative to
  // plane 2 in the sense of CROTA2: a small step (dX, dY) in plane 2 pixels
  // is, up to scale, the step (c dX - s dY, s dX + c dY) in plane 1 pixels.
  double cos_rot1;
  double sin_rot1;
  double cos_rot2;
  double sin_rot2;
  const TwoPlaneRecord* wcs_owner;  // the record that owns wcs1/wcs2 (its own address)
};

// Initialize_TwoPlane: chooses the route and sets the record up.
//   Given:    wcs_1, wcs_2  WCS of plane 1 and plane 2 (not changed; the
//                           record keeps clones, so the caller may free its
//                           records right after)
//   Returned: rec           released and cleared, then filled; both
//                           distortions off
//   Result:   0  set up
//             1  a direct-route matrix cannot be inverted ("ERROR: QORV:
//                something is wrong with the cd-matrix for the second
//                frame\n", then the same for the first frame), a WCS is
//                missing, or a WCS cannot be copied (message); rec is left
//                cleared (initialised 0)
int Initialize_TwoPlane(TwoPlaneRecord* rec, const WorldCoor* wcs_1, const WorldCoor* wcs_2);

// Initialize_TwoPlane_FirstDistort: plane 1 from a header string (WCS and
// SIP), plane 2 from a WCS.
//   Result:   Initialize_TwoPlane's result, or 1 when the header gives no
//             WCS (message). On success hasdist1 = initdata_byheader on the
//             header (1, 0 or -1: only 1 switches the distortion on),
//             hasdist2 = 0. The WCS made here is released on every path.
int Initialize_TwoPlane_FirstDistort(TwoPlaneRecord* rec, const char* header_1,
                                     const WorldCoor* wcs_2);

// Initialize_TwoPlane_FirstDistortWcs: Initialize_TwoPlane_FirstDistort with
// plane 1's WCS already made from header_1 (by TwoPlane_HeaderWcs or
// wcs_from_header), so that a caller which needs the frame's WCS itself
// parses the header once. A null wcs_1 stands for a header that gives no
// WCS (message, result 1, rec cleared).
int Initialize_TwoPlane_FirstDistortWcs(TwoPlaneRecord* rec, const char* header_1,
                                        const WorldCoor* wcs_1, const WorldCoor* wcs_2);

// Initialize_TwoPlane_SecondDistort: the mirror (plane 2 from a header).
int Initialize_TwoPlane_SecondDistort(TwoPlaneRecord* rec, const WorldCoor* wcs_1,
                                      const char* header_2);

// Initialize_TwoPlane_BothDistort: both planes from header strings, each
// with its own SIP coefficients (read only when the set-up succeeded).
int Initialize_TwoPlane_BothDistort(TwoPlaneRecord* rec, const char* header_1,
                                    const char* header_2);

// Initialize_TwoPlane_HeaderWcs: Initialize_TwoPlane_BothDistort with the
// planes' WCS already made from their headers (by TwoPlane_HeaderWcs), for
// callers that set up many pairs from few headers. A null wcs_1 or wcs_2
// stands for a header that gives no WCS (message, result 1, rec cleared).
int Initialize_TwoPlane_HeaderWcs(TwoPlaneRecord* rec, const char* header_1,
                                  const WorldCoor* wcs_1, const char* header_2,
                                  const WorldCoor* wcs_2);

// TwoPlane_HeaderWcs: the WCS the header set-ups make of a header string
// (libwcs' own distortion off), or null.
skyweave::WcsPtr TwoPlane_HeaderWcs(const char* header);

// Initialize_TwoPlane_SED: the linear direct pair of a spectral frame
// (header string, first axis ANGLE) and plane 2: matrices and inverses as
// libwcs holds them, no turning, cos_sep 1, sin_sep 0, sed_offset = plane 2's
// xref - plane 1's; hasdist1 = initdata_byheader_SED on the header.
//   Result:   0, or 1 when the header gives no WCS or wcs_2 is missing.
int Initialize_TwoPlane_SED(TwoPlaneRecord* rec, const char* header_1, const WorldCoor* wcs_2);

// SetDistortionPlaneFirstSimple / SecondSimple: copy a whole coefficient
// record into dist1 (dist2) and switch it on. Result 0.
int SetDistortionPlaneFirstSimple(TwoPlaneRecord* rec, const DistCoeff* coeff);
int SetDistortionPlaneSecondSimple(TwoPlaneRecord* rec, const DistCoeff* coeff);

// SetDistortionPlaneFirst / Second: build dist1 (dist2) from dense tables and
// switch it on.
//   Given:    each order with its table of (order+1) x (order+1) doubles,
//             row-major, element [p*(order+1) + q] the coefficient of
//             du^p dv^q; a table of order 0 or less is not read (stays 0);
//             crpix1, crpix2 the reference pixel of the offsets [FITS px]
//   Result:   0, or 1 when an order is above 9 (message; nothing changed)
int SetDistortionPlaneFirst(TwoPlaneRecord* rec, int a_order, const double* a, int b_order,
                            const double* b, int ap_order, const double* ap, int bp_order,
                            const double* bp, double crpix1, double crpix2);
int SetDistortionPlaneSecond(TwoPlaneRecord* rec, int a_order, const double* a, int b_order,
                             const double* b, int ap_order, const double* ap, int bp_order,
                             const double* bp, double crpix1, double crpix2);

// Release_TwoPlane: the owner releases its WCS clones; any record is then
// cleared (initialised 0). Safe on a cleared record.
void Release_TwoPlane(TwoPlaneRecord* rec);

// wcs_qorv_init: a WCS from bare keyword values.
//   Given:    naxis1, naxis2 image size; ctype1, ctype2 axis types (without
//             quotes); crpix1, crpix2 [FITS px]; crval1, crval2 [deg]; cd
//             the matrix CD1_1, CD1_2, CD2_1, CD2_2 [deg/px] or null, then
//             cdelt1, cdelt2 [deg/px] and crota2 [deg] are written instead;
//             equinox; epoch
//   The header text (one 80-character card per slot, newline in column 80)
//   is printed to standard output and given to wcsinit.
//   Returns:  the WCS, owned by the caller (distcode 0), or null when
//             wcsinit makes none or a value does not fit its card (message).
skyweave::WcsPtr wcs_qorv_init(int naxis1, int naxis2, const char* ctype1, const char* ctype2,
                               double crpix1, double crpix2, double crval1, double crval2,
                               const double* cd, double cdelt1, double cdelt2, double crota2,
                               int equinox, double epoch);

// plane1_to_plane2_transform: a plane 1 position to plane 2.
//   Given:    x, y  position on plane 1 [FITS px]; rec a set-up record
//   Returned: *x2, *y2 the position on plane 2 [FITS px] (0 for result -1;
//             for result 2 what the route had reached)
//   Result:   a TwoPlaneResult; the image tested is plane 2's
int plane1_to_plane2_transform(double x, double y, double* x2, double* y2,
                               const TwoPlaneRecord* rec);

// plane2_to_plane1_transform: the same from plane 2 to plane 1.
int plane2_to_plane1_transform(double x, double y, double* x1, double* y1,
                               const TwoPlaneRecord* rec);

// plane1_to_sky_to_plane2_transform / plane2_to_sky_to_plane1_transform:
// the sky routes (undistort, pix2wcs, wcscon, wcs2pix, distort), for a
// record set up for the sky route; results as above. Calls on one record
// must not overlap (libwcs writes scratch values into the clones).
int plane1_to_sky_to_plane2_transform(double x, double y, double* x2, double* y2,
                                      const TwoPlaneRecord* rec);
int plane2_to_sky_to_plane1_transform(double x, double y, double* x1, double* y1,
                                      const TwoPlaneRecord* rec);
