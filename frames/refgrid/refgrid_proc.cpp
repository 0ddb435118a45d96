// The GRF derivation as a whole: start values, the GRF's WCS record, the
// iteration, and the final normalisation, padding and output.
#include <cmath>
#include <cstdio>

#include "frames/refgrid/grf_table.h"
#include "frames/refgrid/refgrid_ctypes.h"
#include "frames/refgrid/refgrid_derive.h"
#include "support/common/pixel_convention.h"

namespace {

namespace px = skyweave::pixel;

// Start values: mean increments and centre, largest frame size, reference
// pixel in the middle, start rotation.
bool start_values(FrameList* frames, const RefgridSettings& s, GrfFrame* g) {
  if (!calculate_averages(frames, g->cdelt, g->crval, s.verbose)) return false;
  // By the usual FITS sky convention longitude grows toward lower x, which a negative first
  // increment expresses.
  g->cdelt[0] = -g->cdelt[0];
  if (!find_naxis_max(*frames, g->naxis, s.verbose)) return false;
  g->crpix[0] = px::continuous_to_fits(g->naxis[0] / 2.0);
  g->crpix[1] = px::continuous_to_fits(g->naxis[1] / 2.0);
  if (s.crota2.given) {
    if (s.crota2.mean) {
      average_input_crota2(&g->crota2, *frames);
    } else {
      g->crota2 = s.crota2.value;
    }
  } else {
    // With one frame refine_refgrid finds no spread in the reference points and so theta 0, which
    // keeps that frame's rotation; with more frames the grid starts at 0 and is turned step by
    // step.
    g->crota2 = frames->size() == 1 ? frames->front().crota2 : 0.0;
  }
  return true;
}

// The GRF's WCS record. The mean centre is taken to be in the first frame's
// system and converted into the GRF's; afterwards the record takes and
// gives positions in the GRF's system.
skyweave::WcsPtr grf_wcs(const FrameList& frames, const RefgridSettings& s, GrfFrame* g) {
  if (s.verbose == 2) std::printf("\n   Initialize WCS structure for the grid reference frame.\n");
  skyweave::WcsPtr w = refgrid_wcs_create(g->crval[0], g->crval[1], g->cdelt[0], g->crpix[0],
                                          g->crpix[1], g->naxis[0], g->naxis[1], g->crota2,
                                          s.projection);
  if (!w) {
    std::printf("\n* * * E R R O R:  Failed to set up WCS structure.\n");
    return w;
  }
  // The order matters: wcscon below converts g->crval in place from the input to the output system
  // set here, and the reset then puts the converted centre into the record.
  refgrid_wcs_set_input(w.get(), frames.front().coorsys);
  refgrid_wcs_set_output(w.get(), s.coord_system);
  wcscon(w->sysin, w->sysout, 0.0, 0.0, &g->crval[0], &g->crval[1], 0.0);
  const int rcode = wcsreset(w.get(), g->crpix[0], g->crpix[1], g->crval[0], g->crval[1],
                             g->cdelt[0], g->cdelt[1], g->crota2, nullptr);
  if (rcode != 0) {
    std::printf("\n* * * E R R O R:  Call of function wcsreset failed - rcode = %d\n", rcode);
    return nullptr;
  }
  // The centre is now in the GRF's system, so the input system changes with it, and has to do so
  // before it is adopted as native.
  refgrid_wcs_set_input(w.get(), s.coord_system);
  refgrid_wcs_set_output(w.get(), s.coord_system);
  refgrid_wcs_adopt_input_as_native(w.get());
  return w;
}

// Every frame's system must be one the library reads as a sky system, or
// its corners would be placed on the wrong sky.
bool frame_systems_readable(const FrameList& frames) {
  for (const FrameRecord& f : frames) {
    if (refgrid_sky_system_code(f.coorsys) < 0) {
      std::printf("\n* * * E R R O R:  Coordinate system %s is not recognized\n",
                  f.coorsys.c_str());
      return false;
    }
  }
  return true;
}

// Four corners per frame, in frame order, because calculate_new_corners finds them at 4 * i + c.
// They lie on the outer pixel edges, not on pixel centres, so the box around them takes in whole
// pixels.
CornerArray frame_pixel_corners(const FrameList& frames, int verbose) {
  if (verbose == 2) std::printf("\n   Allocate memory space for the corner array corner_xy.\n");
  CornerArray corners;
  corners.reserve(4 * frames.size());
  for (const FrameRecord& f : frames) {
    const double x0 = px::fits_edge(0), x1 = px::fits_edge(f.naxis1);
    const double y0 = px::fits_edge(0), y1 = px::fits_edge(f.naxis2);
    corners.push_back({x0, y0});
    corners.push_back({x0, y1});
    corners.push_back({x1, y0});
    corners.push_back({x1, y1});
  }
  return corners;
}

void warn_iteration_limit(int limit, const GrfFrame& g) {
  std::printf("\n* * * W A R N I N G:  Too many iterations (> %d):"
              "\n                      theta        = %g"
              "\n                      delta_CRPIX1 = %g"
              "\n                      delta_CRPIX2 = %g"
              "\n\n* * * W A R N I N G:  Output file produced despite convergence not reached.\n",
              limit, g.theta, g.dcrpix[0], g.dcrpix[1]);
}

// Padding [arcsec] added as whole pixels on every side.
void pad_edges(double padding, GrfFrame* g) {
  for (int k = 0; k < 2; ++k) {
    // Rounds to whole pixels: 10 arcsec at 0.001 degrees (3.6 arcsec) per pixel is 2.78, so 3
    // pixels. The axis grows by 6 and the reference pixel moves by 3, which keeps it on the same
    // sky position.
    const int pad = static_cast<int>(padding / (std::fabs(g->cdelt[k]) * 3600.0) + 0.5);
    g->naxis[k] += 2 * pad;
    g->crpix[k] += pad;
  }
}

}  // namespace

// Repeats refine_refgrid until the last rotation step and both centre shifts are under their
// thresholds. Gives 1 when that happens, -1 when the iteration limit comes first, with g holding
// the last refinement, and 0 on failure.
int refgrid_derive_frame(FrameList* frames, const RefgridSettings& s, GrfFrame* g) {
  if (s.verbose >= 1) std::printf("\nPerform grid reference frame processing.\n");
  if (frames->empty() || !frame_systems_readable(*frames)) return 0;
  if (!start_values(frames, s, g)) return 0;
  const skyweave::WcsPtr grf = grf_wcs(*frames, s, g);
  if (!grf) return 0;
  const CornerArray pixel_corners = frame_pixel_corners(*frames, s.verbose);

  // Twice the thresholds, which must be above 0, makes the loop run at least once: a limit of 0.5
  // pixel starts from 1.0. refine_refgrid then replaces these values.
  g->theta = 2.0 * s.delta_theta_min;
  g->dcrpix[0] = g->dcrpix[1] = 2.0 * s.delta_max_crpix;
  int iterations = 0;
  while (std::fabs(g->theta) >= s.delta_theta_min || g->dcrpix[0] >= s.delta_max_crpix ||
         g->dcrpix[1] >= s.delta_max_crpix) {
    // Counted before the work, so a limit of 10 allows ten refinements and the warning comes only
    // if the tenth has not converged.
    if (++iterations > s.max_iterations) {
      warn_iteration_limit(s.max_iterations, *g);
      return -1;
    }
    if (!refine_refgrid(*frames, grf.get(), s.coord_system, pixel_corners, s.crota2, g, s.verbose))
      return 0;
  }
  return 1;
}

int do_refgrid_proc(FrameList* frames, const RefgridSettings& s) {
  GrfFrame g;
  const int derived = refgrid_derive_frame(frames, s, &g);
  if (derived == 0) return 0;
  // A rotation fixed by the user must stay as given. The padding comes afterwards, so that it
  // works on the frame as this call leaves it.
  if (!s.crota2.given) check_crota2(&g.crota2, g.crpix, g.cdelt, g.naxis);
  pad_edges(s.edge_padding, &g);
  GrfTableValues t;
  t.crval[0] = g.crval[0], t.crval[1] = g.crval[1];
  t.crpix[0] = g.crpix[0], t.crpix[1] = g.crpix[1];
  t.crota2 = g.crota2;
  t.cdelt[0] = g.cdelt[0], t.cdelt[1] = g.cdelt[1];
  t.naxis[0] = g.naxis[0], t.naxis[1] = g.naxis[1];
  t.equinox = s.equinox;
  t.projection = s.projection;
  t.coord_system = s.coord_system;
  t.ctype1 = s.ctype1;
  t.ctype2 = s.ctype2;
  // A failed write overrides the result; otherwise -1 passes through, so the caller can tell an
  // unconverged grid from a converged one.
  if (write_output_file(s.grf_name, s.version, t, s.verbose) != 1) return 0;
  return derived;
}
