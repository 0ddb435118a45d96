// SIP distortion for fixtures: a tiny evaluator of our own (independent of
// the code under test), a least-squares fit of the reverse polynomials and a
// seeded forward distortion.
//
// Convention (the standard SIP one): positions are FITS pixel coordinates
// (first pixel centred on 1.0). The forward pair maps a detector position
// (u, v) to the undistorted position
//   x = u + A(du, dv),  y = v + B(du, dv),  du = u - crpix1, dv = v - crpix2,
// from which the linear WCS continues; the reverse pair maps back
//   u = x + AP(dx, dy), v = y + BP(dx, dy), dx = x - crpix1, dy = y - crpix2.
// AP/BP are only an approximation of the inverse of A/B: the fit records its
// residual so tests can take their tolerance from it.
#pragma once

#include <cstdint>

namespace skyweave::synth {

// One SIP polynomial: c[p][q] is the coefficient of du^p dv^q, as in the
// keyword "A_p_q". Only terms with p + q <= order take part (order 0..9).
struct SipPolynomial {
  int order = 0;
  double c[10][10] = {};
};

// A complete SIP distortion of one frame.
struct SipModel {
  SipPolynomial a, b;    // forward: detector -> undistorted
  SipPolynomial ap, bp;  // reverse: undistorted -> detector (fitted); order 0 = not written
  double crpix1 = 0.0;   // reference pixel the offsets are taken from (the frame's CRPIX)
  double crpix2 = 0.0;
  // Largest |reverse(forward(u)) - u| (Euclidean, px) over a dense grid of the
  // frame, 0.5 .. NAXIS + 0.5 on both axes; set by sip_fit_inverse.
  double inverse_residual_px = 0.0;
};

// Value of one polynomial at the offsets (du, dv): sum of c[p][q] du^p dv^q.
double sip_poly_eval(const SipPolynomial& poly, double du, double dv);

// Forward (A, B): detector (u, v) -> undistorted (*x, *y).
void sip_forward(const SipModel& sip, double u, double v, double* x, double* y);

// Reverse (AP, BP): undistorted (x, y) -> detector (*u, *v).
void sip_reverse(const SipModel& sip, double x, double y, double* u, double* v);

// Exact inverse of the forward pair by Newton iteration, started from the
// reverse pair: the detector position (*u, *v) whose forward image is (x, y)
// to 1e-12 px. Returns false (outputs = last iterate) if it does not converge
// in 50 steps. This is the "true" detector position of a sky point.
bool sip_forward_solve(const SipModel& sip, double x, double y, double* u, double* v);

// Fits AP and BP of `reverse_order` (1..9; all terms with p + q <= order,
// constant and linear included) by least squares as the inverse of A/B over
// a frame of nx x ny pixels, and records inverse_residual_px. Uses
// sip.crpix1/crpix2 and sip.a/sip.b as set. reverse_order 0 clears AP/BP.
void sip_fit_inverse(SipModel& sip, int reverse_order, long nx, long ny);

// A seeded forward distortion of `order` (2..9, as a rule 2 or 3; terms with
// 2 <= p + q <= order only, higher powers weaker) scaled so that the largest
// |A| and the largest |B| over the frame's four corners are `amplitude_px`,
// plus AP/BP of `reverse_order` fitted over the frame. crpix as the frame's
// CRPIX1/CRPIX2.
SipModel seeded_sip(int order, double amplitude_px, int reverse_order, long nx, long ny,
                    double crpix1, double crpix2, std::uint64_t seed);

}  // namespace skyweave::synth
