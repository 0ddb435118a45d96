// Spectral-mode cubic regridding (SED with interpolation method 4): each
// slit-spectrum frame is regridded in two passes onto the spectral grid
// reference frame (GRF), whose axis 1 is the angle along the slit ("ANGLE")
// and axis 2 the wavelength ("WAVELEN").
//   Pass 1: area overlap (method 1) onto the frame's sub-image of the grid
//           as read; the result is the auxiliary frame.
//   Pass 2: SED_wcs describes the auxiliary frame as that window of the
//           grid and resamples the grid along axis 1 only (PSIZE_1 or
//           RATIO_1); the geometry step rebuilds the two-plane record from
//           the auxiliary frame to the rescaled grid, and cubic convolution
//           with a one-row (4 x 1) neighbourhood moves the auxiliary frame
//           onto it. The wavelength axis is never resampled.
// Pixel conventions: method_geometry.h.
#pragma once

#include <functional>
#include <vector>

#include "interpolation/methods/regrid_options.h"
#include "support/common/wcstools.h"
#include "support/twoplane/twoplane.h"

// Status codes of the spectral method: allocation (COMPUTE_RESULTS,
// MALLOC_FAILED), auxiliary header or WCS (GEOM_TRANS, WCS_IMG), rescaled
// size 0 (GEOM_TRANS, WRONG_PIX_INP).
constexpr int kSedNoMemory = 0x110071;
constexpr int kSedWcsImage = 0x130009;
constexpr int kSedWrongSize = 0x13001A;

// The per-frame steps of tesswarp that the spectral method runs between its
// passes. They live with the driver; the method is given them.
struct SedPassSteps {
  // Method 1 (area overlap) with the driver's signature: opts (sub-image,
  // edges, unc_present; fineres is 0 during the call), status (verbose
  // only), frame (nx, ny of the input), record, input image and
  // uncertainty, output image, uncertainty and coverage.
  std::function<void(const RegridOptions*, const ModuleStatus*, const RegridFrame*,
                     const TwoPlaneRecord*, const double*, const double*, double*, double*,
                     double*)>
      interp_1;
  // The geometry step of the second pass (opts->sed_second_pass is set when
  // it runs): calls SED_wcs (with the frame header kept from pass 1), sets
  // the record up from the auxiliary WCS to the rescaled *grf
  // (Initialize_TwoPlane) and sets opts' image_x, image_y, offsets and edge
  // arrays; failures set status->code.
  std::function<void(RegridOptions*, TwoPlaneRecord*, WorldCoor**, ModuleStatus*)> geometry;
};

// do_interp_sed: one frame, both passes. The driver calls it instead of
// do_interp_4 when SED is set and the method is 4.
//   Given:    opts    the run's options with the frame's pass-1 sub-image
//                     (image_x, image_y, offsets, edges); unc_present, sed,
//                     conserve_flux, alpha, max_bad_pixels and the debug
//                     pixel for pass 2
//             status  returns at once when its code is not 0
//             plane   the frame's two-plane record (plane 1 the frame, plane 2
//                     the grid as read); copied, the copy rebuilt for pass 2
//                     and released here; *plane is not changed
//             frame   nx, ny of the input frame
//             image, unc  the input frame and uncertainty (unc may be null)
//             out, out_unc, covg, bad_covg  the driver's output arrays,
//                     pre-filled for method 4 at the pass-1 size (out_unc
//                     empty without uncertainty images)
//             grf     the address of the driver's GRF record; the caller
//                     keeps the record as read and restores it after the
//                     frame (the record put in its place is then the
//                     caller's to free)
//             steps   the driver's method 1 and geometry step
//   Returned: opts    sed_second_pass 1; the pass-2 sub-image and edges
//             frame   aux_nx, aux_ny: the pass-1 sub-image size
//             out ... bad_covg  pass 2's result; when the pass-2 sub-image
//                     is larger than pass 1's, the arrays are made anew at
//                     its size (image and uncertainty 0 under CONSERVE_FLUX,
//                     else NaN; coverage and bad coverage 0), otherwise used
//                     as they are
//             *grf    the rescaled grid (from the geometry step)
//   Status:   0x110071 an auxiliary or output array cannot be allocated
//             (message); the geometry step's codes; cubic convolution's.
void do_interp_sed(RegridOptions* opts, ModuleStatus* status, const TwoPlaneRecord* plane,
                   RegridFrame* frame, const double* image, const double* unc,
                   std::vector<double>* out, std::vector<double>* out_unc,
                   std::vector<double>* covg, std::vector<double>* bad_covg, WorldCoor** grf,
                   const SedPassSteps& steps);

// SED_wcs: the auxiliary frame's WCS and the rescaled grid, for the
// geometry step of the second pass.
//   Given:    opts    the pass-1 image_x, image_y, offset_x, offset_y;
//                     psize_1, ratio_1
//             *grf    the grid as read (CRVAL, CDELT, CRPIX, NAXIS, rotation,
//                     equinox, epoch are taken from it)
//             header  the frame's header string (80-character cards, NUL
//                     ended), edited in place with "%20.8f" / "%20d" into
//                     the grid's window that pass 1 filled: CRVAL1, CRVAL2
//                     from the grid, CROTA2 = 0, CDELT1, CDELT2 from the
//                     grid, CRPIX1 = grid CRPIX1 - OffsetX, CRPIX2 = grid
//                     CRPIX2 - OffsetY, NAXIS1 = image_x, NAXIS2 = image_y;
//                     it becomes the auxiliary frame's header. (The frame's
//                     own reference value is not written: pass 1 has placed
//                     the frame by it already.)
//             verbose prints the edited header and the grids
//             status  returns null at once when its code is not 0
//   Returned: *grf    the rescaled grid, grf_sed_second_pass and grf_sed_wcs
//                     of the geometry library: axis-1 scale s = CDELT1,
//                     PSIZE_1 when not 0, CDELT1 / RATIO_1 when RATIO_1 is
//                     not 1 (the ratio wins); NAXIS1' = NAXIS1 CDELT1 / s
//                     rounded; CRPIX1' scaled by CDELT1 / s from the grid's
//                     lower edge, which stays in place; axis 2
//                     unchanged. The record it replaces is not freed (the
//                     caller keeps it).
//   Result:   the auxiliary WCS (wcsinit of the edited header), owned by
//             the caller, or null with status->code
//             0x130009  a keyword cannot be replaced ("geom_trans: couldn't
//                       replace keyword CRVAL1\n" ...) or the WCS cannot be
//                       made
//             0x13001A  a rescaled size is not positive (no message)
//             *grf is unchanged on failure.
skyweave::WcsPtr SED_wcs(const RegridOptions* opts, WorldCoor** grf, char* header, int verbose,
                         ModuleStatus* status);
