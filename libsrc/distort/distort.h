// SIP distortion of a frame: the coefficient record, its readers (from a
// header string, from an open FITS file, from the header string of a
// spectral frame) and the two polynomial evaluators.
//
// Pixel convention: every position is a FITS pixel coordinate in the frame of
// the header's own CRPIX1/CRPIX2 (the first pixel's centre is 1.0). The
// evaluators neither add nor remove any offset; a caller working in another
// convention shifts crpix1/crpix2 or its positions itself.
//
// Coefficient indexing: T[p][q] is the coefficient of du^p dv^q, as in the
// keyword "A_p_q" (first number the power of the first-axis offset). Only
// entries with p + q not above the table's order take part in evaluation.
#pragma once

#include <fitsio.h>

// Highest polynomial order the 10 x 10 tables hold.
constexpr int kSipMaxOrder = 9;

// SIP coefficients of one frame. A plain record, freely copied.
struct DistCoeff {
  int A_ORDER;      // order of A (detector -> undistorted, first axis)
  double A[10][10];
  int B_ORDER;      // order of B (second axis)
  double B[10][10];
  int AP_ORDER;     // order of AP (undistorted -> detector, first axis)
  double AP[10][10];
  int BP_ORDER;     // order of BP (second axis)
  double BP[10][10];
  double crpix1;    // reference pixel the offsets are taken from [px]
  double crpix2;
  double a_dmax;    // carried, never filled or read
  double b_dmax;
};

// The module-wide file handle of openfitsfile / closefitsfile (one open file
// at a time).
extern fitsfile* ffp_FITS_In;

// initdata_byheader: reads the SIP coefficients from a header string.
//   Given:    fitsheader  header string of 80-character cards
//   Returned: coeff       on result 1: cleared, then the four orders, the
//                         coefficients with p + q up to each order (absent
//                         ones 0) and CRPIX1/CRPIX2. Untouched on 0 and -1.
//   Result:    1  SIP coefficients read
//              0  CTYPE1 is a plain eight-character type (no distortion)
//             -1  CTYPE1 missing (message), CTYPE1 without "-SIP" after its
//                 eight-character type (no message), an order outside 0..9
//                 (message), or a reference pixel missing (message for
//                 CRPIX1)
//   A missing order keyword prints "Error reading keyword [%s]\n" and takes
//   the order last read (0 before the first), as does every later table.
int initdata_byheader(const char* fitsheader, DistCoeff* coeff);

// sip_order_cards_in_range: checks every A_ORDER, B_ORDER, AP_ORDER and
// BP_ORDER card of a header string (each card that starts with the key, so
// a repeated card is checked too) before the header is handed to a library
// that sizes its own tables by these orders. A value is read as a number
// after its blanks and an opening quote; one that reads as a number
// outside 0..9 prints the readers' "Error in keyword [%s]: order %ld
// outside 0 to %d\n". A value that is no number is left to the readers.
//   Result: true when every order card is in range (or there is none).
bool sip_order_cards_in_range(const char* fitsheader);

// initdata_byfile: the same through CFITSIO keyword reads on the current
// header of a FITS file the caller has opened.
//   Given:    ffp_FITS_In  the open file
//   Returned: coeff        as for initdata_byheader
//   Result:   1, 0 or -1 as for initdata_byheader. Differences by design:
//             CFITSIO gives string values without quotes; a missing B_ORDER
//             or BP_ORDER is not reported; after a missing order keyword
//             that table's [0][0] entry stays 0 (CFITSIO skips the call
//             while the shared status is set).
int initdata_byfile(fitsfile* ffp_FITS_In, DistCoeff* coeff);

// initdata_byheader_SED: the reader for header strings of spectral frames.
//   Given:    fitsheader  header string
//   Returned: coeff       as for initdata_byheader
//   Result:    1  coefficients read (CTYPE1 reads 'ANGLE, the standard
//                 padded form 'ANGLE   ')
//             -1  otherwise (CTYPE1 missing: message; another type: none)
int initdata_byheader_SED(const char* fitsheader, DistCoeff* coeff);

// openfitsfile: opens a FITS file read-only into ffp_FITS_In (a file still
// open there is closed first).
//   Result:   0, or -1 after printing "Error openning file %s\n".
int openfitsfile(const char* fitsfilename);

// closefitsfile: closes ffp_FITS_In; prints "Error closing file\n" when
// CFITSIO reports an error or no file is open.
void closefitsfile();

// undistort: forward SIP (A, B), detector to undistorted position.
//   Given:    u, v   detector position [px]
//             coeff  coefficients (read only)
//   Returned: x = u + A(u - crpix1, v - crpix2), y = v + B(...) [px]
//   An order above 9 uses the table entries that exist; a negative order
//   contributes nothing.
void undistort(double u, double v, const DistCoeff* coeff, double* x, double* y);

// undistort_line: undistort along a line of constant v, the polynomials in
// v - crpix2 evaluated once for the line.
//   Given:    u[0..n-1], v  detector positions (u[i], v) [px]
//             coeff         coefficients (read only)
//   Returned: x[i], y[i]    undistort(u[i], v) bit for bit [px]
void undistort_line(const double* u, int n, double v, const DistCoeff* coeff, double* x,
                    double* y);

// distort: reverse SIP (AP, BP), undistorted to detector position.
//   Given:    x, y   undistorted position [px]
//             coeff  coefficients (read only)
//   Returned: u = x + AP(x - crpix1, y - crpix2), v = y + BP(...) [px]
//   Orders as for undistort. AP/BP only approximate the inverse of A/B.
void distort(double x, double y, const DistCoeff* coeff, double* u, double* v);

// Largest distance [px] of a position from the line of distort_ray.
inline constexpr double kDistortRayTolerancePx = 1e-11;

// distort_ray: distort at n positions on one straight line, the reverse
// polynomials restricted to the line once (sip_ray.h).
//   Given:    x[i], y[i]  undistorted positions [px] on the line through the
//                         first and the last (n >= 8)
//   Returned: u[i], v[i]  distort(x[i], y[i]) to about 1e-12 px; u, v may
//                         be x, y themselves
//   Result:   true, or false with nothing written when n < 8, an order is
//             above 9, a position is
//             not finite, the ends coincide, or a position lies farther
//             than kDistortRayTolerancePx off the line (then the caller
//             distorts point by point).
bool distort_ray(const double* x, const double* y, int n, const DistCoeff* coeff, double* u,
                 double* v);
