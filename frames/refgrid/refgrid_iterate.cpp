// One iteration of the GRF: frame corners in GRF pixels, rotation
// correction, bounding box, new centre and size.
#include <climits>
#include <cmath>
#include <cstdio>

#include "frames/refgrid/refgrid_ctypes.h"
#include "frames/refgrid/refgrid_derive.h"
#include "support/common/pixel_convention.h"

namespace {

namespace px = skyweave::pixel;

constexpr double kDegPerRad = 57.29577951308232;

// The frame's own WCS, its native system the frame's coordinate system and
// its output system the GRF's, so pix2wcs gives positions on the GRF's sky.
skyweave::WcsPtr frame_wcs(const FrameRecord& f, std::size_t index,
                           const std::string& grf_system) {
  skyweave::WcsPtr w = refgrid_wcs_create(f.crval1, f.crval2, f.cdelt1, f.crpix1, f.crpix2,
                                          f.naxis1, f.naxis2, f.crota2, f.proj_type);
  if (!w) {
    std::printf("\n* * * E R R O R:  Failed to set up wcs_img[%d] structure.\n",
                static_cast<int>(index));
    return w;
  }
  const int rcode = wcsreset(w.get(), f.crpix1, f.crpix2, f.crval1, f.crval2, f.cdelt1, f.cdelt2,
                             f.crota2, nullptr);
  if (rcode != 0) {
    std::printf("\n* * * E R R O R:  Call of function wcsreset failed - rcode = %d\n", rcode);
    return nullptr;
  }
  refgrid_wcs_set_input(w.get(), f.coorsys);
  refgrid_wcs_adopt_input_as_native(w.get());
  refgrid_wcs_set_output(w.get(), grf_system);
  return w;
}

// Reports an off-scale corner: 2 is only advised (normal while the grid is
// still too small), 1 is a failure. Returns false on failure.
bool check_corner_offscale(int off, int c, int i, double ra, double dec, const PixelPoint& p,
                           int verbose) {
  if (off == 2 && verbose >= 1) {
    std::printf("\n* * * A D V I S O R Y:  Unexpected off_scale value: %d"
                "\n                      corner_ra[%d][%d] = %f   corner_dec[%d][%d] = %f"
                "\n                      Corner_X[%d][%d] = %f   Corner_Y[%d][%d] = %f\n",
                off, c, i, ra, c, i, dec, c, i, p.x, c, i, p.y);
  } else if (off == 1) {
    std::printf("\n* * * E R R O R:  Failed to convert WCS coordinates to pixel coordinates:"
                "\n                  corner_ra[%d][%d] = %f   corner_dec[%d][%d] = %f"
                "\n                  Corner_X[%d][%d] = %f   Corner_Y[%d][%d] = %f\n",
                c, i, ra, c, i, dec, c, i, p.x, c, i, p.y);
    return false;
  }
  return true;
}

// A frame's reference point on the GRF's sky. Frames in another system
// than the grid (J2000 frames on a galactic grid) are converted first; taken
// as they stand they would land far off the grid or not map at all.
void reference_point_in_grid_system(const FrameRecord& f, const WorldCoor* grf_wcs,
                                    double* lon, double* lat) {
  *lon = f.crval1;
  *lat = f.crval2;
  const int frame_system = refgrid_sky_system_code(f.coorsys);
  if (frame_system >= 0 && frame_system != grf_wcs->syswcs)
    wcscon(frame_system, grf_wcs->syswcs, 0.0, 0.0, lon, lat, 0.0);
}

// theta [rad] from the principal axis of the frames' reference points in
// GRF pixels. False on a reference point that cannot be mapped.
bool principal_axis_angle(const FrameList& frames, WorldCoor* grf_wcs, int verbose,
                          double* theta) {
  std::vector<PixelPoint> points(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    double lon = 0.0, lat = 0.0;
    reference_point_in_grid_system(frames[i], grf_wcs, &lon, &lat);
    int off = 0;
    wcs2pix(grf_wcs, lon, lat, &points[i].x, &points[i].y, &off);
    if (off == 2 && verbose >= 1) {
      std::printf("\n* * * A D V I S O R Y:  Unexpected off_scale value: %d"
                  "\n                      crval1 = %f   crval2 = %f"
                  "\n                      x = %f        y = %f\n",
                  off, lon, lat, points[i].x, points[i].y);
    } else if (off == 1) {
      std::printf("\n* * * E R R O R:  Failed to convert WCS coordinates to pixel coordinates:"
                  "\n                  crval1 = %f   crval2 = %f"
                  "\n                  x = %f        y = %f\n",
                  lon, lat, points[i].x, points[i].y);
      return false;
    }
  }
  const double n = static_cast<double>(points.size());
  double mx = 0.0, my = 0.0;
  for (const PixelPoint& p : points) mx += p.x, my += p.y;
  mx /= n;
  my /= n;
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (const PixelPoint& p : points) {
    sxx += (p.x - mx) * (p.x - mx);
    syy += (p.y - my) * (p.y - my);
    sxy += (p.x - mx) * (p.y - my);
  }
  *theta = std::atan2((2.0 / n) * sxy, sxx / n - syy / n) / 2.0;
  return true;
}

struct Box {
  double min_x = 99999.9, max_x = -99999.9, min_y = 99999.9, max_y = -99999.9;
};

// Bounding box of all corners in the grid rotated by theta.
Box rotated_box(const CornerArray& corners, double theta) {
  const double c = std::cos(theta), s = std::sin(theta);
  Box b;
  for (const PixelPoint& p : corners) {
    const double x = p.x * c + p.y * s;
    const double y = -p.x * s + p.y * c;
    b.min_x = std::fmin(b.min_x, x);
    b.max_x = std::fmax(b.max_x, x);
    b.min_y = std::fmin(b.min_y, y);
    b.max_y = std::fmax(b.max_y, y);
  }
  return b;
}

// NAXIS for a span of pixels; false (message printed) when the span does
// not fit an image size, as for frames spread over too much of the sky for
// the projection.
bool span_to_naxis(double span_x, double span_y, int naxis[2]) {
  if (!(span_x >= 0.0 && span_x < INT_MAX - 1.0 && span_y >= 0.0 && span_y < INT_MAX - 1.0)) {
    std::printf("\n* * * E R R O R:  Grid reference frame too large:  %g x %g pixels.\n",
                span_x, span_y);
    return false;
  }
  naxis[0] = static_cast<int>(span_x) + 1;
  naxis[1] = static_cast<int>(span_y) + 1;
  return true;
}

}  // namespace

int calculate_new_corners(const FrameList& frames, WorldCoor* grf_wcs,
                          const std::string& grf_system, const CornerArray& pixel_corners,
                          CornerArray* grf_corners, int verbose) {
  if (verbose == 2) std::printf("\n   Allocate memory space for the corner array corner_ra_dec.\n");
  grf_corners->assign(pixel_corners.size(), PixelPoint());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const skyweave::WcsPtr w = frame_wcs(frames[i], i, grf_system);
    if (!w) return 0;
    for (int c = 0; c < 4; ++c) {
      const PixelPoint& in = pixel_corners[4 * i + c];
      PixelPoint& out = (*grf_corners)[4 * i + c];
      double ra = 0.0, dec = 0.0;
      int off = 0;
      pix2wcs(w.get(), in.x, in.y, &ra, &dec);
      wcs2pix(grf_wcs, ra, dec, &out.x, &out.y, &off);
      if (!check_corner_offscale(off, c, static_cast<int>(i), ra, dec, out, verbose)) return 0;
    }
  }
  return 1;
}

int refine_refgrid(const FrameList& frames, WorldCoor* grf_wcs, const std::string& grf_system,
                   const CornerArray& pixel_corners, const FixedRotation& fixed, GrfFrame* g,
                   int verbose) {
  double theta = 0.0;
  if (!fixed.given) {
    if (!principal_axis_angle(frames, grf_wcs, verbose, &theta)) return 0;
    // The GRF record keeps the old rotation for the rest of this iteration.
    g->crota2 -= theta * kDegPerRad;
  }
  g->theta = theta;
  if (verbose == 2) std::printf("\n   Allocate memory space for the corner array corner_new_xy.\n");
  CornerArray corners;
  if (!calculate_new_corners(frames, grf_wcs, grf_system, pixel_corners, &corners, verbose))
    return 0;

  const Box b = rotated_box(corners, theta);
  const double cx = (b.min_x + b.max_x) / 2.0, cy = (b.min_y + b.max_y) / 2.0;
  const double xc = cx * std::cos(theta) - cy * std::sin(theta);
  const double yc = cx * std::sin(theta) + cy * std::cos(theta);
  g->dcrpix[0] = std::fabs(xc - g->crpix[0]);
  g->dcrpix[1] = std::fabs(yc - g->crpix[1]);
  pix2wcs(grf_wcs, xc, yc, &g->crval[0], &g->crval[1]);
  if (!span_to_naxis(b.max_x - b.min_x, b.max_y - b.min_y, g->naxis)) return 0;
  g->crpix[0] = px::continuous_to_fits(g->naxis[0] / 2.0);
  g->crpix[1] = px::continuous_to_fits(g->naxis[1] / 2.0);

  const int rcode = wcsreset(grf_wcs, g->crpix[0], g->crpix[1], g->crval[0], g->crval[1],
                             g->cdelt[0], g->cdelt[1], g->crota2, nullptr);
  if (rcode != 0) {
    std::printf("\n* * * E R R O R:  Call of function wcsreset failed - rcode = %d\n", rcode);
    return 0;
  }
  // The reset keeps the record's first size; its off-scale flag must judge
  // corners against the grid as it now is.
  grf_wcs->nxpix = g->naxis[0];
  grf_wcs->nypix = g->naxis[1];
  return 1;
}
