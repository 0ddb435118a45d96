// A 3 x 3 dither of 256-pixel TAN-SIP frames with seeded pointing errors
// and centroid noise: the pairs of a whole run against the test's own
// matching of its star list, and, in process, the solution against the
// test's own dense least squares and the injected pointing errors, also in
// absolute mode when only part of the frames reach the absolute list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pointing/aimtune/aimtune_solution.h"
#include "pointing/aimtune/tests/aimtune_fixture.h"
#include "pointing/aimtune/tests/aimtune_lsq.h"
#include "support/solver/dense_solver.h"
#include "synth/pointing_dither.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

using aimtune_test::dense_solve;
using aimtune_test::Design;
using aimtune_test::design;
using aimtune_test::normal_equations;
using aimtune_test::Sandwich;
using aimtune_test::sandwich_covariance;
using aimtune_test::Solved;
using skyweave::synth::DitherFrames;
using skyweave::synth::FrameDescription;
using skyweave::synth::PointingDither;

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kNoisePx = 0.05;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pairs a matcher must accept: stars in both tables whose sky positions
// by the two headers lie within the search radius (the fixture's stars are
// too far apart to be confused), in the order of the frame pairs.
std::string expected_pair_lines(const DitherFrames& d, double radius_arcsec,
                                std::vector<int>* links) {
  const int n = static_cast<int>(d.header.size());
  links->assign(static_cast<std::size_t>(n), 0);
  auto sky = [&](int f, int star) {
    double x = 0, y = 0, ra = 0, dec = 0;
    skyweave::synth::frame_sky_to_pixel(d.truth[static_cast<std::size_t>(f)],
                                        d.stars[static_cast<std::size_t>(star)].first,
                                        d.stars[static_cast<std::size_t>(star)].second, &x, &y);
    skyweave::synth::frame_pixel_to_sky(d.header[static_cast<std::size_t>(f)], x, y, &ra, &dec);
    return std::pair{ra, dec};
  };
  std::string lines;
  int pair = 0;
  for (int a = 0; a < n; ++a) {
    for (int b = a + 1; b < n; ++b) {
      int count = 0;
      for (int s : d.seen[static_cast<std::size_t>(a)]) {
        for (int t : d.seen[static_cast<std::size_t>(b)]) {
          if (s != t) continue;
          const auto [ra1, dec1] = sky(a, s);
          const auto [ra2, dec2] = sky(b, s);
          const double dra = (ra1 - ra2) * std::cos(dec1 * kDegToRad);
          if (std::hypot(dra, dec1 - dec2) * 3600.0 < radius_arcsec) ++count;
        }
      }
      if (count < 2) continue;
      ++(*links)[static_cast<std::size_t>(a)], ++(*links)[static_cast<std::size_t>(b)];
      char line[160];
      std::snprintf(
          line, sizeof line,
          "aimtune_source_correlation: image pair %d: (%d,%d) num. correlated sources=%d\n", ++pair,
          a + 1, b + 1, count);
      lines += line;
    }
  }
  return lines;
}

std::string printed_pair_lines(const std::string& output) {
  std::string lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.find("aimtune_source_correlation: image pair ") == 0) lines += line + "\n";
  }
  return lines;
}

std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(file_text(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The debug files of the normal equations and the covariance of u unknown
// frames: 3u + 1 column pointers, rows strictly rising in each column, no
// X-Y entry, a symmetric matrix and a symmetric covariance.
void check_debug_files(const skyweave::synth::TempDir& dir, int u) {
  const int w = 3 * u;
  const auto pointers = file_lines(dir.file("aimtune_colstr_array.txt"));
  const auto entries = file_lines(dir.file("aimtune_matrix_coeffs.txt"));
  ASSERT_EQ(pointers.size(), static_cast<std::size_t>(w + 1));
  ASSERT_EQ(std::stoi(pointers.back()), static_cast<int>(entries.size()));
  EXPECT_EQ(file_lines(dir.file("aimtune_RHS_coeffs.txt")).size(), static_cast<std::size_t>(w));
  std::map<std::pair<int, int>, double> stored;
  for (int c = 0; c < w; ++c) {
    int previous = -1;
    for (int e = std::stoi(pointers[static_cast<std::size_t>(c)]);
         e < std::stoi(pointers[static_cast<std::size_t>(c) + 1]); ++e) {
      double value = 0;
      int row = 0;
      ASSERT_EQ(std::sscanf(entries[static_cast<std::size_t>(e)].c_str(), "%lf %d", &value, &row),
                2);
      EXPECT_GT(row, previous) << "column " << c;
      EXPECT_FALSE(row % 3 != 0 && c % 3 != 0 && row % 3 != c % 3) << row << " " << c;
      EXPECT_NE(value, 0.0);
      stored[{row, c}] = value;
      previous = row;
    }
  }
  for (const auto& [at, value] : stored) {
    const auto mirror = stored.find({at.second, at.first});
    ASSERT_NE(mirror, stored.end()) << at.first << " " << at.second;
    EXPECT_EQ(mirror->second, value);
  }
  const auto covariance = file_lines(dir.file("covariance_matrix.txt"));
  ASSERT_EQ(covariance.size(), static_cast<std::size_t>(2 + w * w));
  EXPECT_EQ(covariance[0], "Error-covariance matrix in offsets for all *CORRELATED* images:");
  std::map<std::pair<int, int>, double> cov;
  for (std::size_t l = 2; l < covariance.size(); ++l) {
    int j = 0, k = 0;
    double value = 0;
    ASSERT_EQ(std::sscanf(covariance[l].c_str(), "CovA[%d][%d] = %lf", &j, &k, &value), 3)
        << covariance[l];
    cov[{j, k}] = value;
  }
  for (const auto& [at, value] : cov) {
    const std::pair<int, int> mirror(at.second, at.first);
    EXPECT_NEAR(cov[mirror], value, 1.5e-6);
  }
}

TEST(AimtuneDither, PairsAndReferenceOfAWholeRunFollowTheStarList) {
  skyweave::synth::TempDir dir;
  mkdir(dir.file("codes").c_str(), 0755);
  skyweave::synth::write_text_file(dir.file("codes/aimtune_errcodes.h"), aimtune_test::kCodeFile);
  PointingDither dither;
  dither.seed = 7;
  const DitherFrames d = skyweave::synth::write_pointing_dither(dir, dither);
  std::vector<int> links;
  const std::string expected = expected_pair_lines(d, 5.0, &links);
  ASSERT_NE(expected, "");
  std::vector<std::string> before;
  for (const auto& name : d.image_names) before.push_back(file_text(name));

  const auto result = skyweave::testing::run_program(
      "aimtune",
      {"-f1", "images.lst", "-f2", "tables.lst", "-a", "codes", "-l", "run.log", "-v", "-d"},
      dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.output;
  EXPECT_EQ(printed_pair_lines(result.output), expected);
  int ref = 0;
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (links[i] >= links[static_cast<std::size_t>(ref)]) ref = static_cast<int>(i);
  }
  char line[120];
  std::snprintf(line, sizeof line, "Reference frame = d%d.fits (number %d in list)\n", ref,
                ref + 1);
  EXPECT_NE(result.output.find(line), std::string::npos) << result.output;
  // The run changes the headers by the refined-pointing keywords alone.
  for (std::size_t i = 0; i < d.image_names.size(); ++i) {
    std::string why;
    const auto added =
        aimtune_test::added_header_keys(before[i], file_text(d.image_names[i]), &why);
    EXPECT_EQ(why, "") << d.image_names[i];
    EXPECT_FALSE(added.empty()) << d.image_names[i];
  }
  check_debug_files(dir, static_cast<int>(d.image_names.size()) - 1);

  // No two detections of the noisy field coincide within 0.0001".
  const auto tiny = skyweave::testing::run_program(
      "aimtune",
      {"-f1", "images.lst", "-f2", "tables.lst", "-a", "codes", "-l", "run.log", "-sr", "0.0001"},
      dir.path());
  EXPECT_EQ(tiny.exit_status, 36) << tiny.output;

  // A frame listed twice would have its header refined twice: the list is
  // refused before any header is touched, also when -fr names that frame.
  skyweave::synth::write_text_file(dir.file("images.lst"),
                                   file_text(dir.file("images.lst")) + "d0.fits\n");
  skyweave::synth::write_text_file(dir.file("tables.lst"),
                                   file_text(dir.file("tables.lst")) + "d0.tbl\n");
  const std::string header_before = file_text(dir.file("d0.fits"));
  const auto named = skyweave::testing::run_program(
      "aimtune",
      {"-f1", "images.lst", "-f2", "tables.lst", "-a", "codes", "-l", "run.log", "-fr", "d0.fits"},
      dir.path());
  EXPECT_EQ(named.exit_status, 0x55) << named.output;
  EXPECT_NE(named.output.find(
                "aimtune_read_data: lines 1 and 10 of images.lst name one image (d0.fits)\n"),
            std::string::npos)
      << named.output;
  EXPECT_EQ(file_text(dir.file("d0.fits")), header_before);
}

TEST(AimtuneDither, AbsoluteModeCountsTheStarsInsideEachFrame) {
  skyweave::synth::TempDir dir;
  mkdir(dir.file("codes").c_str(), 0755);
  skyweave::synth::write_text_file(dir.file("codes/aimtune_errcodes.h"), aimtune_test::kCodeFile);
  PointingDither dither;
  dither.seed = 7;
  const DitherFrames d = skyweave::synth::write_pointing_dither(dir, dither);
  std::vector<int> every_star(d.stars.size());
  for (std::size_t k = 0; k < every_star.size(); ++k) every_star[k] = static_cast<int>(k);
  aimtune_test::write_absolute_inputs(dir, d, every_star);
  const auto result = skyweave::testing::run_program(
      "aimtune",
      {"-f1", "images.lst", "-f2", "tables.lst", "-f3", "grf.tbl", "-f4", "abs.lst", "-sr", "10",
       "-a", "codes", "-l", "run.log", "-v"},
      dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.output;
  for (std::size_t i = 0; i < d.seen.size(); ++i) {
    const std::string line = "Number of absolute sources used in image " + std::to_string(i + 1) +
                             " = " + std::to_string(d.seen[i].size()) + "\n";
    EXPECT_NE(result.output.find(line), std::string::npos) << line;
  }
}

PointingDither solve_dither(bool priors) {
  PointingDither d;
  d.seed = 11;
  d.centroid_noise_px = kNoisePx;
  if (priors) {
    d.extra_cards = {skyweave::synth::fits_card("CRDER1", 1.0 / 3600.0),
                     skyweave::synth::fits_card("CRDER2", 1.0 / 3600.0),
                     skyweave::synth::fits_card("UNCRTPA", 0.1)};
  }
  return d;
}

TEST(AimtuneDither, SolutionAndCovarianceEqualTheDenseLeastSquaresWithPriors) {
  skyweave::synth::TempDir dir;
  const DitherFrames d = skyweave::synth::write_pointing_dither(dir, solve_dither(true));
  const Solved s(d, 1);
  ASSERT_EQ(s.status.code, 0) << s.printed;
  const Design g = design(s);
  ASSERT_EQ(g.u, 8);
  // Priors of CRDER1 = CRDER2 = 1", UNCRTPA = 0.1 deg, in reference pixels
  // (1" each) and radians.
  const double scale = std::fabs(aimtune_ref_wcs(s.solution)->xinc) * 3600.0;
  const std::array<double, 3> weights = {1 / std::pow(0.1 * kDegToRad, 2), scale * scale,
                                         scale * scale};
  std::vector<double> n, r;
  normal_equations(s, g, std::vector<std::array<double, 3>>(9, weights), &n, &r);
  const int w = 3 * g.u;
  const std::vector<double> x = dense_solve(w, &n, r);
  auto inverse = [&](int i, int j) { return n[static_cast<std::size_t>(j * w + i)]; };
  for (int f = 0; f < 9; ++f) {
    SCOPED_TRACE(f);
    const auto i = static_cast<std::size_t>(f);
    const int k = g.slot[i];
    if (k < 0) {
      EXPECT_EQ(s.solution.x_shift[i], 0.0);
      continue;
    }
    const double solved[3] = {s.solution.theta[i], s.solution.x_shift[i], s.solution.y_shift[i]};
    const double errors[3] = {s.solution.err_theta[i], s.solution.err_x_shift[i],
                              s.solution.err_y_shift[i]};
    for (int e = 0; e < 3; ++e) {
      const double want = x[static_cast<std::size_t>(3 * k + e)];
      EXPECT_NEAR(solved[e], want, 1e-9 * std::fabs(want));
      const double sigma = std::sqrt(inverse(3 * k + e, 3 * k + e));
      EXPECT_NEAR(errors[e], sigma, 1e-6 * sigma);
    }
    const double cov = inverse(3 * k + 1, 3 * k + 2);
    EXPECT_NEAR(s.solution.cov_xy[i], cov,
                1e-6 * std::sqrt(inverse(3 * k + 1, 3 * k + 1) * inverse(3 * k + 2, 3 * k + 2)));
  }
}

// The correction of image i that the solution should find: it carries the
// reference-plane position of a detector point by i's header to where the
// reference's header puts the same sky point, fitted over the frame. The
// reference is a dither frame, or the GRF frame (absolute mode), whose
// header is its truth.
std::array<double, 3> injected(const DitherFrames& d, const Solved& s, int i) {
  const auto f = static_cast<std::size_t>(s.frames[static_cast<std::size_t>(i)]);
  const auto& header = d.header[f];
  const auto& truth = d.truth[f];
  const auto ref = static_cast<std::size_t>(s.solution.ref_index);
  const bool grf_reference = aimtune_absolute_mode(s.files);
  WorldCoor* plane = aimtune_ref_wcs(s.solution);
  auto claimed_by_reference = [&](double* ra, double* dec) {
    if (grf_reference) return;
    const auto r = static_cast<std::size_t>(s.frames[ref]);
    double qx = 0, qy = 0;
    skyweave::synth::frame_sky_to_pixel(d.truth[r], *ra, *dec, &qx, &qy);
    skyweave::synth::frame_pixel_to_sky(d.header[r], qx, qy, ra, dec);
  };
  const double cx = s.solution.crval_x[static_cast<std::size_t>(i)],
               cy = s.solution.crval_y[static_cast<std::size_t>(i)];
  double n[9] = {}, r[3] = {};
  for (double px = 8; px < 256; px += 120) {
    for (double py = 8; py < 256; py += 120) {
      double ra = 0, dec = 0, xh = 0, yh = 0, xt = 0, yt = 0;
      int off = 0;
      skyweave::synth::frame_pixel_to_sky(header, px, py, &ra, &dec);
      wcs2pix(plane, ra, dec, &xh, &yh, &off);
      skyweave::synth::frame_pixel_to_sky(truth, px, py, &ra, &dec);
      claimed_by_reference(&ra, &dec);
      wcs2pix(plane, ra, dec, &xt, &yt, &off);
      const double jx[3] = {-(yh - cy), 1, 0}, jy[3] = {xh - cx, 0, 1};
      for (int k = 0; k < 3; ++k) {
        r[k] += jx[k] * (xt - xh) + jy[k] * (yt - yh);
        for (int j = 0; j < 3; ++j) n[j * 3 + k] += jx[k] * jx[j] + jy[k] * jy[j];
      }
    }
  }
  int pivots[3], info = 0;
  dgefa(n, 3, 3, pivots, &info);
  dgesld(n, 3, 3, pivots, r);
  return {r[0], r[1], r[2]};
}

// Checks every refined frame's solution without priors against the injected
// pointing, within 4 sigma. Sigma is the sandwich covariance: each detection
// enters every match it is part of, so the rows' noise is correlated. Sum,
// per detection and axis, the rows of V^-1 J it enters (with their signs),
// so that J^T V^-1 Sigma V^-1 J = sum of g g^T sigma^2; a detection's sigma
// is `noise_px` of its image (0 for exact positions).
void expect_injected_within_four_sigma(const DitherFrames& d, const Solved& s,
                                       const std::vector<double>& noise_px) {
  const Sandwich sandwich = sandwich_covariance(d, s, noise_px);
  const Design& g = sandwich.g;
  ASSERT_GT(g.u, 0);
  for (int f = 0; f < s.images.image_count; ++f) {
    const int k = g.slot[static_cast<std::size_t>(f)];
    if (k < 0) continue;
    SCOPED_TRACE(f);
    const auto truth = injected(d, s, f);
    const auto i = static_cast<std::size_t>(f);
    const double solved[3] = {s.solution.theta[i], s.solution.x_shift[i], s.solution.y_shift[i]};
    for (int e = 0; e < 3; ++e) {
      const double sigma = std::sqrt(sandwich.at(3 * k + e, 3 * k + e));
      EXPECT_GT(sigma, 0.0);
      EXPECT_NEAR(solved[e], truth[static_cast<std::size_t>(e)], 4 * sigma) << "unknown " << e;
    }
  }
}

TEST(AimtuneDither, WithoutPriorsTheSolutionFindsTheInjectedPointingWithinFourSigma) {
  skyweave::synth::TempDir dir;
  const DitherFrames d = skyweave::synth::write_pointing_dither(dir, solve_dither(false));
  const Solved s(d, 1);
  ASSERT_EQ(s.status.code, 0) << s.printed;
  expect_injected_within_four_sigma(d, s, std::vector<double>(9, kNoisePx));
}

// Frames 0, 1 and 7, 8 without priors, the absolute list holding the stars
// of frames 0 and 1 only: the first pass is singular, the second refines
// frames 0 and 1 against the GRF frame and leaves 7 and 8 unrefined.
TEST(AimtuneDither, AbsoluteModeSolvesTheGroupTheAbsoluteListCovers) {
  skyweave::synth::TempDir dir;
  const DitherFrames d = skyweave::synth::write_pointing_dither(dir, solve_dither(false));
  std::vector<int> covered = d.seen[0];
  covered.insert(covered.end(), d.seen[1].begin(), d.seen[1].end());
  std::sort(covered.begin(), covered.end());
  covered.erase(std::unique(covered.begin(), covered.end()), covered.end());
  aimtune_test::write_absolute_inputs(dir, d, covered);
  const Solved s(d, 1, 0, {0, 1, 7, 8}, dir.file("grf.tbl"), dir.file("abs.lst"));
  ASSERT_EQ(s.status.code, 0) << s.printed;
  EXPECT_NE(
      s.printed.find("Going back and using frames which only have absolute point sources...\n"),
      std::string::npos)
      << s.printed;
  ASSERT_EQ(s.solution.ref_index, 4);
  const std::vector<std::string> flags = {"T", "T", "F", "F"};
  for (std::size_t i = 0; i < flags.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.match.correlated_flag[i], flags[i]);
    if (flags[i] == "F") {
      EXPECT_EQ(s.solution.theta[i], 0.0);
      EXPECT_EQ(s.solution.x_shift[i], 0.0);
      EXPECT_EQ(s.solution.y_shift[i], 0.0);
    }
  }
  expect_injected_within_four_sigma(d, s, {kNoisePx, kNoisePx, kNoisePx, kNoisePx, 0.0});
}

// Frames 0, 1 and 7, 8 of the dither: two groups that share no pair.
TEST(AimtuneDither, DisjointGroupsAreSingularWithoutPriorsAndSolvedWithThem) {
  for (const bool priors : {false, true}) {
    SCOPED_TRACE(priors);
    skyweave::synth::TempDir dir;
    mkdir(dir.file("codes").c_str(), 0755);
    skyweave::synth::write_text_file(dir.file("codes/aimtune_errcodes.h"), aimtune_test::kCodeFile);
    PointingDither dither = solve_dither(priors);
    const DitherFrames d = skyweave::synth::write_pointing_dither(dir, dither);
    skyweave::synth::write_text_file(dir.file("images.lst"),
                                     "d0.fits\nd1.fits\nd7.fits\nd8.fits\n");
    skyweave::synth::write_text_file(dir.file("tables.lst"), "d0.tbl\nd1.tbl\nd7.tbl\nd8.tbl\n");
    std::vector<std::string> before;
    for (const auto& name : d.image_names) before.push_back(file_text(name));
    const auto result = skyweave::testing::run_program(
        "aimtune", {"-f1", "images.lst", "-f2", "tables.lst", "-a", "codes", "-l", "run.log"},
        dir.path());
    EXPECT_EQ(result.exit_status, priors ? 0 : 38) << result.output;
    EXPECT_EQ(result.output.find("Matrix is singular.") == std::string::npos, priors)
        << result.output;
    // Solved, the listed frames get the refined-pointing keywords alone.
    for (std::size_t i = 0; i < d.image_names.size(); ++i) {
      const bool listed = i == 0 || i == 1 || i == 7 || i == 8;
      if (!priors || !listed) {
        EXPECT_EQ(file_text(d.image_names[i]), before[i]);
        continue;
      }
      std::string why;
      EXPECT_FALSE(
          aimtune_test::added_header_keys(before[i], file_text(d.image_names[i]), &why).empty());
      EXPECT_EQ(why, "");
    }
  }
}

TEST(AimtuneDither, OnlyTranslationsLeaveTheTwistsAtZero) {
  skyweave::synth::TempDir dir;
  const DitherFrames d = skyweave::synth::write_pointing_dither(dir, solve_dither(false));
  const Solved s(d, 1, 1);
  ASSERT_EQ(s.status.code, 0) << s.printed;
  double largest_shift = 0;
  for (int f = 0; f < 9; ++f) {
    EXPECT_LT(std::fabs(s.solution.theta[static_cast<std::size_t>(f)]), 1e-30);
    largest_shift =
        std::fmax(largest_shift, std::fabs(s.solution.x_shift[static_cast<std::size_t>(f)]));
  }
  EXPECT_GT(largest_shift, 0.1);
}

}  // namespace
