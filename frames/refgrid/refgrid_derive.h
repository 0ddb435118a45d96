// Derivation of the grid reference frame (GRF): start values from the
// frames' means, iteration of rotation, centre and size until the grid
// holds every frame corner, rotation normalisation, edge padding, output.
#pragma once

#include <string>
#include <vector>

#include "frames/refgrid/refgrid_types.h"
#include "frames/refgrid/refgrid_wcs.h"

// The GRF as derived so far. Pixel coordinates are FITS ones
// (support/common/pixel_convention.h).
struct GrfFrame {
  double crval[2] = {0.0, 0.0};  // degrees, in the GRF's coordinate system
  double crpix[2] = {0.0, 0.0};
  double cdelt[2] = {0.0, 0.0};  // degrees per pixel; cdelt[0] < 0 < cdelt[1]
  double crota2 = 0.0;           // degrees
  int naxis[2] = {0, 0};
  double theta = 0.0;                // last rotation correction [rad]
  double dcrpix[2] = {0.0, 0.0};     // last shift of the box centre [px]
};

// Everything the derivation takes besides the frames.
struct RefgridSettings {
  double edge_padding = 0.0;       // arcsec
  double delta_max_crpix = 1.0;    // pixels
  int max_iterations = 100;
  double delta_theta_min = 1.0;    // radians
  std::string projection = "TAN";
  std::string coord_system = "J2000";
  int equinox = 2000;
  std::string grf_name;
  std::string version = kRefgridVersion;
  FixedRotation crota2;
  std::string ctype1 = "RA---TAN", ctype2 = "DEC--TAN";
  int verbose = 0;
};

// One point per frame corner, frame i's four corners at 4i .. 4i+3: the
// outer edges of its pixels in FITS coordinates, in the order lower left,
// upper left, lower right, upper right.
struct PixelPoint {
  double x = 0.0, y = 0.0;
};
using CornerArray = std::vector<PixelPoint>;

// check_angle: brings an angle [deg] into [0, 360) (kind 1) or (-180, 180]
// (kind 2); a value that is not finite is returned unchanged.
double check_angle(double angle, int kind);

// calculate_averages: mean |cdelt| per axis, mean crval2 and the circular
// mean of crval1 (the candidate m + k*360/N with the smallest summed
// circular distance; the first wins a tie). Normalises every frame's crval1
// into [0, 360) in place.
//   Result: 1, or 0 when no mean R.A. was found (message printed)
int calculate_averages(FrameList* frames, double cdelt[2], double crval[2], int verbose);

// find_naxis_max: the largest naxis1 and naxis2. Result 1, or 0 (message).
int find_naxis_max(const FrameList& frames, int naxis[2], int verbose);

// average_input_crota2: arithmetic mean of the frames' crota2 [deg].
void average_input_crota2(double* value, const FrameList& frames);

// calculate_new_corners: maps every frame's pixel corners through its own
// WCS into the GRF's pixels. Result 1, or 0 (message printed).
int calculate_new_corners(const FrameList& frames, WorldCoor* grf_wcs,
                          const std::string& grf_system, const CornerArray& pixel_corners,
                          CornerArray* grf_corners, int verbose);

// refine_refgrid: one iteration: rotation correction from the principal
// axis of the frame centres (none when the rotation is fixed), bounding box
// of all corners in the rotated grid, new centre, size and reference pixel,
// and the reset of the GRF record. Result 1, or 0 (message printed).
int refine_refgrid(const FrameList& frames, WorldCoor* grf_wcs, const std::string& grf_system,
                   const CornerArray& pixel_corners, const FixedRotation& fixed, GrfFrame* g,
                   int verbose);

// check_crota2: final rotation normalisation into [-45, 45): a half turn is
// added or removed, or a quarter turn with the axes (reference pixel,
// increments with their signs kept, sizes) exchanged.
void check_crota2(double* crota2, double crpix[2], double cdelt[2], int naxis[2]);

// refgrid_derive_frame: start values and iteration (no normalisation, no
// padding, nothing written).
//   Given/Returned: frames  crval1 normalised into [0, 360) in place
//   Returned:       g       the GRF of the last iteration
//   Result: 1 converged, -1 iteration limit reached (warning printed),
//           0 failure (message printed)
int refgrid_derive_frame(FrameList* frames, const RefgridSettings& s, GrfFrame* g);

// do_refgrid_proc: derives the GRF, normalises its rotation (unless fixed),
// pads its edges and writes the GRF table.
//   Result: 1 done, -1 done with the iteration-limit warning, 0 failure
int do_refgrid_proc(FrameList* frames, const RefgridSettings& s);
