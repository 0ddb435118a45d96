/*
 * Builds the mapping between an input frame and an output grid, runs one regridding method over an
 * image and hands back the output planes with the method's status. make_setup has to come first,
 * since run_method takes its mapping, options and sizes from the WarpSetup; tests change opts
 * between the two calls. One setup can serve several runs, because the output planes are allocated
 * afresh each time.
 */
#include "interpolation/methods/tests/warp_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "support/polygon/nanvalue.h"
#include "synth/tarn_tables.h"

namespace warp_test {

// Area of an input pixel in output pixels: output increments twice the input ones give 0.5 x 0.5 =
// 0.25.
double WarpSetup::area_ratio() const {
  return std::fabs(plane.inc1[0] / plane.inc2[0]) * std::fabs(plane.inc1[1] / plane.inc2[1]);
}

std::unique_ptr<WarpSetup> make_setup(const FrameDescription& frame, const FrameDescription& grf) {
  auto s = std::make_unique<WarpSetup>();
  s->frame = frame;
  s->grf = grf;
  const std::string header = skyweave::synth::frame_header_string(frame);
  skyweave::WcsPtr grf_wcs = skyweave::synth::frame_wcs(grf);
  ::testing::internal::CaptureStdout();
  const int set_up = Initialize_TwoPlane_FirstDistort(&s->plane, header.c_str(), grf_wcs.get());
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(set_up, 0);
  s->sizes.nx = static_cast<int>(frame.nx);
  s->sizes.ny = static_cast<int>(frame.ny);
  s->sizes.aux_nx = s->sizes.nx;
  s->sizes.aux_ny = s->sizes.ny;
  s->opts.alpha = -0.5;
  s->opts.debug_x = s->opts.debug_y = -1;
  s->opts.image_x = static_cast<int>(grf.nx);
  s->opts.image_y = static_cast<int>(grf.ny);
  // Edges number one more than the pixels: 3 columns give 0.5, 1.5, 2.5, 3.5. A test that changes
  // image_x or the offset must rebuild them.
  for (int i = 0; i <= s->opts.image_x; ++i) s->opts.edge_x.push_back(i + 0.5);
  for (int j = 0; j <= s->opts.image_y; ++j) s->opts.edge_y.push_back(j + 0.5);
  return s;
}

WarpResult run_method(WarpSetup& s, int method, const std::vector<double>& image,
                      const std::vector<double>& unc, int verbose) {
  const std::size_t n = s.output_size();
  // Sums can build up from 0 but not from NaN, so only the backward cubic starts out blank.
  const bool blank_fill = method == 4 && !s.opts.conserve_flux;
  const double fill = blank_fill ? nanvalue_blank_double() : 0.0;
  WarpResult r;
  r.image.assign(n, fill);
  // Without input uncertainties this plane stays empty, so callers must not index it.
  r.unc.assign(unc.empty() ? 0 : n, fill);
  r.covg.assign(n, 0.0);
  r.bad.assign(n, 0.0);
  s.opts.unc_present = unc.empty() ? 0 : 1;
  ModuleStatus status{0, verbose};
  const double* in_unc = unc.empty() ? nullptr : unc.data();
  double* out_unc = unc.empty() ? nullptr : r.unc.data();
  // A verbose run leaves stdout to the caller, as gtest allows one capture at a time.
  if (!verbose) ::testing::internal::CaptureStdout();
  switch (method) {
    // Method 2 takes no bad-coverage plane, so r.bad stays zero.
    case 2:
      do_interp_2(&s.opts, &status, &s.plane, &s.sizes, image.data(), in_unc, r.image.data(),
                  out_unc, r.covg.data());
      break;
    case 3:
      do_interp_3(&s.opts, &status, &s.plane, &s.sizes, image.data(), in_unc, r.image.data(),
                  out_unc, r.covg.data(), r.bad.data());
      break;
    case 4:
      do_interp_4(&s.opts, &status, &s.plane, &s.sizes, image.data(), in_unc, r.image.data(),
                  out_unc, r.covg.data(), r.bad.data());
      break;
    case 5:
      do_interp_5(&s.opts, &status, &s.plane, &s.sizes, image.data(), in_unc, r.image.data(),
                  out_unc, r.covg.data(), r.bad.data());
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

std::string grid_table_path(const skyweave::synth::TempDir& dir, int g, bool with_weight) {
  return skyweave::synth::write_tarn_table(
      dir, "grid" + std::to_string(g) + (with_weight ? "w" : "") + ".tbl",
      skyweave::synth::grid_sample_table(g, with_weight));
}

bool output_centre_in_input(const WarpSetup& s, int i, int j, double* x, double* y) {
  // The lower edge plus 0.5 is the centre: edge 0.5 gives 1.0 for pixel 0.
  return plane2_to_plane1_transform(s.opts.edge_x[i] + 0.5, s.opts.edge_y[j] + 0.5, x, y,
                                    &s.plane) == kTwoPlaneOnImage;
}

}  // namespace warp_test
