#include "interpolation/methods/tests/warp_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "support/polygon/nanvalue.h"
#include "tests/support/tarn_tables.h"

namespace warp_test {

using skyweave::testing::SipPolynomial;

const std::vector<GridSpec>& all_grids() {
  static const std::vector<GridSpec> grids = {
      {"identity", Grid::kIdentity, 1.0, 0.0, 0.0, 0.0},
      {"shift (0.3, 0.7)", Grid::kShift, 1.0, 0.0, 0.3, 0.7},
      {"scale 0.5", Grid::kHalf, 0.5, 0.0, 0.0, 0.0},
      {"scale 2", Grid::kDouble, 2.0, 0.0, 0.0, 0.0},
      {"rotation 17", Grid::kRotated, 1.0, 17.0, 0.0, 0.0},
  };
  return grids;
}

FrameDescription input_frame(int n, bool zero_sip) {
  FrameDescription f;
  f.nx = f.ny = n;
  f.ra = 150.0;
  f.dec = 2.0;
  f.cdelt1 = -1.0 / 3600.0;
  f.cdelt2 = 1.0 / 3600.0;
  if (zero_sip) {
    SipPolynomial a, b;
    a.order = b.order = 2;
    skyweave::testing::set_frame_sip(f, a, b, 2);
  }
  return f;
}

FrameDescription grf_for(const FrameDescription& frame, const GridSpec& grid) {
  FrameDescription g = frame;
  g.sip.reset();
  if (grid.kind == Grid::kIdentity) return g;
  // The rotated footprint of the frame plus three input pixels on each side.
  const double span = frame.nx * 1.45 + 8.0;
  const long m = static_cast<long>(std::ceil(span / grid.scale));
  g.nx = g.ny = m;
  g.cdelt1 = frame.cdelt1 * grid.scale;
  g.cdelt2 = frame.cdelt2 * grid.scale;
  g.crota2 = grid.rotation;
  g.crpix1 = 0.5 * (m + 1) + grid.shift_x;
  g.crpix2 = 0.5 * (m + 1) + grid.shift_y;
  return g;
}

double WarpSetup::area_ratio() const {
  return std::fabs(plane.inc1[0] / plane.inc2[0]) * std::fabs(plane.inc1[1] / plane.inc2[1]);
}

std::unique_ptr<WarpSetup> make_setup(const FrameDescription& frame, const FrameDescription& grf) {
  auto s = std::make_unique<WarpSetup>();
  s->frame = frame;
  s->grf = grf;
  const std::string header = skyweave::testing::frame_header_string(frame);
  skyweave::testing::WcsPtr grf_wcs = skyweave::testing::frame_wcs(grf);
  ::testing::internal::CaptureStdout();
  const int set_up = Initialize_TwoPlane_FirstDistort(&s->plane, header.c_str(), grf_wcs.get());
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(set_up, 0);
  s->names.nx = static_cast<int>(frame.nx);
  s->names.ny = static_cast<int>(frame.ny);
  s->names.aux_nx = s->names.nx;
  s->names.aux_ny = s->names.ny;
  s->opts.alpha = -0.5;
  s->opts.debug_x = s->opts.debug_y = -1;
  s->opts.image_x = static_cast<int>(grf.nx);
  s->opts.image_y = static_cast<int>(grf.ny);
  for (int i = 0; i <= s->opts.image_x; ++i) s->opts.edge_x.push_back(i + 0.5);
  for (int j = 0; j <= s->opts.image_y; ++j) s->opts.edge_y.push_back(j + 0.5);
  return s;
}

WarpResult run_method(WarpSetup& s, int method, const std::vector<double>& image,
                      const std::vector<double>& unc, int verbose) {
  const std::size_t n = s.output_size();
  const bool blank_fill = method == 4 && !s.opts.conserve_flux;
  const double fill = blank_fill ? nanvalue_blank_double() : 0.0;
  WarpResult r;
  r.image.assign(n, fill);
  r.unc.assign(unc.empty() ? 0 : n, fill);
  r.covg.assign(n, 0.0);
  r.bad.assign(n, 0.0);
  s.opts.unc_present = unc.empty() ? 0 : 1;
  ModuleStatus status{0, verbose};
  const double* in_unc = unc.empty() ? nullptr : unc.data();
  double* out_unc = unc.empty() ? nullptr : r.unc.data();
  if (!verbose) ::testing::internal::CaptureStdout();
  switch (method) {
    case 2:
      do_interp_2(&s.opts, &status, &s.plane, &s.names, image.data(), in_unc, r.image.data(),
                  out_unc, r.covg.data());
      break;
    case 3:
      do_interp_3(&s.opts, &status, &s.plane, &s.names, image.data(), in_unc, r.image.data(),
                  out_unc, r.covg.data(), r.bad.data());
      break;
    case 4:
      do_interp_4(&s.opts, &status, &s.plane, &s.names, image.data(), in_unc, r.image.data(),
                  out_unc, r.covg.data(), r.bad.data());
      break;
    case 5:
      do_interp_5(&s.opts, &status, &s.plane, &s.files, &s.names, image.data(), in_unc,
                  r.image.data(), out_unc, r.covg.data(), r.bad.data());
      break;
    default:
      ADD_FAILURE() << "no method " << method;
  }
  if (!verbose) {
    std::fflush(stdout);
    ::testing::internal::GetCapturedStdout();
  }
  r.status = status.code;
  return r;
}

std::vector<double> ramp_with_star(int n) {
  std::vector<double> v(static_cast<std::size_t>(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double dx = i + 1 - 0.45 * n, dy = j + 1 - 0.55 * n;
      v[static_cast<std::size_t>(j) * n + i] =
          2.0 + 0.1 * i + 0.05 * j + 40.0 * std::exp(-(dx * dx + dy * dy) / 4.5);
    }
  return v;
}

std::vector<double> gaussian_source(int n, double cx, double cy, double sigma, double flux) {
  std::vector<double> v(static_cast<std::size_t>(n) * n);
  const double norm = flux / (2.0 * M_PI * sigma * sigma);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double dx = i + 1 - cx, dy = j + 1 - cy;
      v[static_cast<std::size_t>(j) * n + i] =
          norm * std::exp(-(dx * dx + dy * dy) / (2.0 * sigma * sigma));
    }
  return v;
}

std::string grid_table_path(const skyweave::testing::TempDir& dir, int g, bool with_weight) {
  skyweave::testing::TarnTableSpec spec;
  spec.columns = {{"point_id", 0, "int"}, {"x", 0, "double"}, {"y", 0, "double"}};
  if (with_weight) spec.columns.push_back({"weight", 0, "double"});
  int id = 0;
  for (int n = 0; n < g; ++n)
    for (int m = 0; m < g; ++m) {
      char x[32], y[32], w[32];
      std::snprintf(x, sizeof x, "%.17g", (m + 0.5) / g);
      std::snprintf(y, sizeof y, "%.17g", (n + 0.5) / g);
      std::snprintf(w, sizeof w, "%.17g", 1.0 / (g * g));
      std::vector<std::string> cells = {std::to_string(++id), x, y};
      if (with_weight) cells.push_back(w);
      spec.rows.emplace_back(cells);
    }
  return skyweave::testing::write_tarn_table(
      dir, "grid" + std::to_string(g) + (with_weight ? "w" : "") + ".tbl", spec);
}

bool output_centre_in_input(const WarpSetup& s, int i, int j, double* x, double* y) {
  return plane2_to_plane1_transform(s.opts.edge_x[i] + 0.5, s.opts.edge_y[j] + 0.5, x, y,
                                    &s.plane) == kTwoPlaneOnImage;
}

}  // namespace warp_test
