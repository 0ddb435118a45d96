// The refined pointing of a 3 x 3 TAN-SIP dither, checked from outside:
// the refined keywords of every updated header, applied with the suite's
// pointing redefinition, put a grid of pixels where the true pointing puts
// them, within what the sandwich covariance of the solution predicts; and
// the keywords agree with each other and with the solved errors.
#include <fitsio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pointing/aimtune/tests/aimtune_fixture.h"
#include "pointing/aimtune/tests/aimtune_lsq.h"
#include "support/header/redefine_pointing.h"
#include "support/output/output_file.h"

namespace {

using aimtune_test::Solved;
using skyweave::synth::DitherFrames;
using skyweave::synth::PointingDither;

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kPixelArcsec = 1.2;
constexpr int kUnperturbed = 4;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The primary header of a file as a header string.
std::string header_string(const std::string& path) {
  fitsfile* f = nullptr;
  int st = 0, nkeys = 0;
  char* text = nullptr;
  fits_open_file(&f, path.c_str(), READONLY, &st);
  fits_hdr2str(f, 0, nullptr, 0, &text, &nkeys, &st);
  std::string header = st == 0 ? text : "";
  if (text != nullptr) fits_free_memory(text, &st);
  fits_close_file(f, &st);
  return header;
}

// The value of a keyword of a header string; NaN when absent.
double key_value(const std::string& header, const std::string& key) {
  for (std::size_t at = 0; at + 80 <= header.size(); at += 80) {
    const std::string card = header.substr(at, 80);
    std::string name = card.substr(0, 8);
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    if (name == key && card[8] == '=') return std::atof(card.substr(10).c_str());
  }
  return std::nan("");
}

int key_count(const std::string& header, const std::string& key) {
  int n = 0;
  const std::string padded = (key + "        ").substr(0, 8);
  for (std::size_t at = 0; at + 80 <= header.size(); at += 80)
    n += header.compare(at, 8, padded) == 0;
  return n;
}

PointingDither recovery_dither(double noise_px) {
  PointingDither d;
  d.seed = 5;
  d.pixel_arcsec = kPixelArcsec;
  d.unperturbed_frame = kUnperturbed;
  d.centroid_noise_px = noise_px;
  return d;
}

// A solved dither with its headers updated in process.
struct Refined {
  skyweave::synth::TempDir dir;
  DitherFrames d;
  std::vector<std::string> before;
  std::unique_ptr<Solved> s;
  aimtune_test::Sandwich sandwich;
  bool absolute = false;

  Refined(double noise_px, bool absolute_mode) : absolute(absolute_mode) {
    d = skyweave::synth::write_pointing_dither(dir, recovery_dither(noise_px));
    for (const auto& name : d.image_names) before.push_back(file_text(name));
    std::vector<double> noise(d.image_names.size(), noise_px);
    if (absolute) {
      std::vector<int> every(d.stars.size());
      for (std::size_t k = 0; k < every.size(); ++k) every[k] = static_cast<int>(k);
      aimtune_test::write_absolute_inputs(dir, d, every, kPixelArcsec);
      s = std::make_unique<Solved>(d, 1, 0, std::vector<int>{}, dir.file("grf.tbl"),
                                   dir.file("abs.lst"));
      noise.push_back(0.0);
    } else {
      s = std::make_unique<Solved>(d, 1, 0, std::vector<int>{}, "", "",
                                   d.image_names[kUnperturbed]);
    }
    if (s->status.code != 0) return;
    sandwich = aimtune_test::sandwich_covariance(d, *s, noise);
    skyweave::forget_output_files();  // each mode updates the images in a run of its own
    testing::internal::CaptureStdout();
    aimtune_output(s->params, s->files, &s->images, &s->solution, &s->status, s->match);
    s->printed += testing::internal::GetCapturedStdout();
  }
};

// Largest error and predicted sigma of frame f over a 17 x 17 pixel grid,
// and their sums of squares [arcsec].
struct GridErrors {
  double largest = 0, sigma_max = 0, sum_error2 = 0, sum_sigma2 = 0;
  int points = 0;
};

GridErrors grid_errors(const Refined& r, int f) {
  const auto i = static_cast<std::size_t>(f);
  std::string header = header_string(r.d.image_names[i]);
  EXPECT_EQ(redefine_pointing(header.data(), 0), 0);
  int nchars = static_cast<int>(header.size());
  skyweave::WcsPtr refined(wcsninit(header.c_str(), nchars));
  EXPECT_TRUE(refined);
  const auto& solution = r.s->solution;
  WorldCoor* plane = aimtune_ref_wcs(solution);
  const double scale = std::fabs(plane->xinc) * 3600.0;
  const int k = r.sandwich.g.slot[i];
  // Both pointings of the frame, SIP applied before the linear part.
  const auto& truth = r.d.truth[i];
  const auto& claimed = r.d.header[i];
  const skyweave::WcsPtr truth_wcs = skyweave::synth::frame_wcs(truth);
  const skyweave::WcsPtr claimed_wcs = skyweave::synth::frame_wcs(claimed);
  auto to_sky = [](const skyweave::synth::FrameDescription& frame, WorldCoor* w, double px,
                   double py, double* ra, double* dec) {
    double u = px, v = py;
    skyweave::synth::sip_forward(*frame.sip, px, py, &u, &v);
    pix2wcs(w, u, v, ra, dec);
  };
  GridErrors e;
  for (int gx = 0; gx < 17; ++gx) {
    for (int gy = 0; gy < 17; ++gy) {
      const double px = 1.0 + gx * 255.0 / 16.0, py = 1.0 + gy * 255.0 / 16.0;
      double ra = 0, dec = 0, tra = 0, tdec = 0, x = 0, y = 0;
      int off = 0;
      pix2wcs(refined.get(), px, py, &ra, &dec);
      to_sky(truth, truth_wcs.get(), px, py, &tra, &tdec);
      const double dra = (ra - tra) * std::cos(tdec * kDegToRad), ddec = dec - tdec;
      const double error = std::hypot(dra, ddec) * 3600.0;
      double var = 0;
      if (k >= 0) {
        to_sky(claimed, claimed_wcs.get(), px, py, &tra, &tdec);
        wcs2pix(plane, tra, tdec, &x, &y, &off);
        const double jx[3] = {-(y - solution.crval_y[i]), 1, 0},
                     jy[3] = {x - solution.crval_x[i], 0, 1};
        for (int a = 0; a < 3; ++a) {
          for (int b = 0; b < 3; ++b) {
            var += (jx[a] * jx[b] + jy[a] * jy[b]) * r.sandwich.at(3 * k + a, 3 * k + b);
          }
        }
      }
      const double sigma = std::sqrt(var) * scale;
      e.largest = std::fmax(e.largest, error);
      e.sigma_max = std::fmax(e.sigma_max, sigma);
      e.sum_error2 += error * error, e.sum_sigma2 += sigma * sigma, ++e.points;
    }
  }
  return e;
}

void expect_recovery(const Refined& r) {
  ASSERT_EQ(r.s->status.code, 0) << r.s->printed;
  double error2 = 0, sigma2 = 0;
  for (int f = 0; f < 9; ++f) {
    SCOPED_TRACE(f);
    const GridErrors e = grid_errors(r, f);
    EXPECT_LE(e.largest, 5 * e.sigma_max + 0.002);
    error2 += e.sum_error2, sigma2 += e.sum_sigma2;
  }
  EXPECT_LE(std::sqrt(error2), 1.5 * std::sqrt(sigma2));
  EXPECT_GT(sigma2, 0.0);
}

TEST(AimtuneRefined, WithoutNoiseThePointingIsRecoveredToAFewMilliarcseconds) {
  for (const bool absolute : {false, true}) {
    SCOPED_TRACE(absolute);
    const Refined r(0.0, absolute);
    ASSERT_EQ(r.s->status.code, 0) << r.s->printed;
    for (int f = 0; f < 9; ++f) EXPECT_LE(grid_errors(r, f).largest, 0.008) << f;
  }
}

// The rotation of a CD matrix [deg].
double cd_rotation(double cd12, double cd22) { return std::atan2(-cd12, cd22) * kRadToDeg; }

double wrapped(double angle) { return std::remainder(angle, 360.0); }

void expect_consistent_keywords(const Refined& r) {
  const auto& s = r.s->solution;
  const WorldCoor* plane = aimtune_ref_wcs(s);
  for (int f = 0; f < 9; ++f) {
    SCOPED_TRACE(f);
    const auto i = static_cast<std::size_t>(f);
    std::string why;
    auto added = aimtune_test::added_header_keys(r.before[i], file_text(r.d.image_names[i]), &why);
    EXPECT_EQ(why, "");
    std::vector<std::string> expected = aimtune_test::kRefinedKeys;
    if (!r.absolute) expected.erase(expected.begin() + 11);  // NASTROM
    EXPECT_EQ(added, expected);
    const std::string h = header_string(r.d.image_names[i]);
    const double ct2 = key_value(h, "CT2RFND");
    EXPECT_EQ(key_value(h, "PA_RFND"), -ct2);
    EXPECT_NEAR(wrapped(cd_rotation(key_value(h, "CD12RFND"), key_value(h, "CD22RFND")) - ct2), 0.0,
                1e-9);
    // The reference pixel's correction through the linear world coordinates.
    skyweave::WcsPtr linear = skyweave::synth::frame_wcs(r.d.header[i]);
    double x = 0, y = 0;
    int off = 0;
    wcs2pix(linear.get(), key_value(h, "RARFND"), key_value(h, "DECRFND"), &x, &y, &off);
    EXPECT_NEAR(key_value(h, "XC_RESID"), linear->xrefpix - x, 1e-6);
    EXPECT_NEAR(key_value(h, "YC_RESID"), linear->yrefpix - y, 1e-6);
    // The sky errors from the solved shift errors.
    const double a = plane->xinc, b = plane->yinc, phi = plane->rot * kDegToRad;
    const double c = std::cos(phi), sn = std::sin(phi), sx = s.err_x_shift[i],
                 sy = s.err_y_shift[i];
    const double k = s.cov_xy[i];
    const double var_ra =
        sx * sx * c * c * a * a + sy * sy * sn * sn * b * b - 2 * sn * c * std::fabs(a * b) * k;
    const double var_dec =
        sx * sx * sn * sn * a * a + sy * sy * c * c * b * b + 2 * sn * c * std::fabs(a * b) * k;
    double cov =
        sn * c * (sx * sx * a * a - sy * sy * b * b) + std::fabs(a * b) * k * (c * c - sn * sn);
    if (a * b < 0) cov = -cov;
    EXPECT_NEAR(key_value(h, "ERARFND"), std::sqrt(var_ra), 1e-12);
    EXPECT_NEAR(key_value(h, "EDECRFND"), std::sqrt(var_dec), 1e-12);
    EXPECT_NEAR(key_value(h, "CSRDRFND"), std::copysign(std::sqrt(std::fabs(cov)), cov), 1e-12);
    EXPECT_NEAR(key_value(h, "EPA_RFND"), s.err_theta[i] * kRadToDeg, 1e-12);
    EXPECT_EQ(key_count(h, "NASTROM"), r.absolute ? 1 : 0);
  }
}

// Relative mode refers to the unperturbed frame; absolute mode takes every
// star of the field as an absolute source.
TEST(AimtuneRefined, BothModesRecoverThePointingWithConsistentKeywords) {
  for (const bool absolute : {false, true}) {
    SCOPED_TRACE(absolute);
    const Refined r(0.05, absolute);
    ASSERT_EQ(r.s->status.code, 0) << r.s->printed;
    expect_recovery(r);
    expect_consistent_keywords(r);
    if (absolute) continue;
    // The reference frame is not refined: its own pointing comes back.
    ASSERT_EQ(r.s->solution.ref_index, kUnperturbed);
    const std::string h = header_string(r.d.image_names[kUnperturbed]);
    EXPECT_NEAR(key_value(h, "RARFND"), key_value(h, "CRVAL1"), 1e-9);
    EXPECT_NEAR(key_value(h, "DECRFND"), key_value(h, "CRVAL2"), 1e-9);
    EXPECT_NEAR(wrapped(key_value(h, "CT2RFND") - r.d.header[kUnperturbed].crota2), 0.0, 1e-9);
  }
}

// The refined twist of a frame the model turns by theta and moves by one
// pixel along the reference plane's x: the same whether the frame's own y
// axis lies along the plane's y or 45 degrees from it, where the trial
// point's y taken after the x update would add about 0.007 degrees. (Near
// 90 degrees the twist model's arcsine loses precision by itself.)
TEST(AimtuneRefined, TheTrialPointMovesByTheSolvedModel) {
  skyweave::synth::FrameDescription reference, along, across;
  across.crota2 = 45.0;
  AimtuneSolution s;
  for (const auto* f : {&reference, &along, &across})
    s.wcs.push_back(skyweave::synth::frame_wcs(*f));
  const double theta = 0.05 * kDegToRad;
  s.theta = {0.0, theta, theta}, s.x_shift = {0.0, 1.0, 1.0}, s.y_shift = {0.0, 0.0, 0.0};
  s.err_theta = s.err_x_shift = s.err_y_shift = s.cov_xy = {0.0, 0.0, 0.0};
  for (const auto& w : s.wcs) {
    double x = 0, y = 0;
    int off = 0;
    wcs2pix(s.wcs[0].get(), w->xref, w->yref, &x, &y, &off);
    s.crval_x.push_back(x), s.crval_y.push_back(y);
  }
  AimtuneImages images;
  images.image_count = 3;
  AimtuneFiles files;
  AimtuneTable table;
  AimtuneMatch match;
  match.nrefined = 2;
  AimtuneStatus status;
  aimtune_refine_sky_coords(images, files, &s, table, match, &status);
  ASSERT_EQ(status.code, 0);
  const double turn_along = wrapped(s.refined_crota2[1] - s.observed_crota2[1]);
  const double turn_across = wrapped(s.refined_crota2[2] - s.observed_crota2[2]);
  EXPECT_NEAR(std::fabs(turn_along), 0.05, 1e-5);
  EXPECT_NEAR(turn_across, turn_along, 1e-3);
}

// Observed and refined CROTA2 [deg] against wrap(o - r) * 3600, with the
// values the residual step stores.
TEST(AimtuneRefined, Crota2ResidualIsTheWrappedSignedDifference) {
  struct Case {
    double o, r, stored_o, stored_r;
  };
  const Case cases[] = {{-0.0005, 0.0005, -0.0005, 0.0005},
                        {0.02, -0.01, 0.02, -0.01},
                        {350, 10, -10, 10},
                        {179.9, -179.9, 179.9, -179.9},
                        // One case for each row of the normalisation table.
                        {200, 100, -160, 100},
                        {200, 190, 200, 190},
                        {-10, 20, -10, 20},
                        {-10, 200, -10, -160},
                        {-10, -20, -10, -20},
                        {10, -20, 10, -20},
                        {10, 200, 10, -160},
                        {10, 20, 10, 20},
                        {400, 10, 400, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.o) + " " + std::to_string(c.r));
    double o = c.o, r = c.r;
    const double residual = aimtune_crota2_residual(&o, &r);
    EXPECT_NEAR(residual, std::remainder(c.o - c.r, 360.0) * 3600.0, 1e-7);
    EXPECT_EQ(o, c.stored_o);
    EXPECT_EQ(r, c.stored_r);
  }
  double o = -0.0005, r = 0.0005;
  EXPECT_NEAR(aimtune_crota2_residual(&o, &r), -3.6, 1e-9);
  o = 350, r = 10;
  EXPECT_NEAR(aimtune_crota2_residual(&o, &r), -72000.0, 1e-7);
}

}  // namespace
