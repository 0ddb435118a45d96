// The independent check of the repair: a distorted frame regridded twice by
// tesswarp, once as it is and once with its rejected pixels blanked as a
// fatal mask; tessback, given the first run and the rejection mask, must
// give the first run where the two agree and the second where they differ.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::FrameDescription;
using skyweave::synth::read_fits_image;
using skyweave::synth::TempDir;
using skyweave::synth::write_float_image;
using skyweave::synth::write_list_file;
using skyweave::testing::ProgramResult;
using skyweave::testing::run_program;

constexpr int kN = 48;
constexpr float kRejectBit = 1.0f, kHotBit = 2.0f;

struct Frame {
  std::vector<float> image, unc, mask;
  std::size_t nan_unc_hit = 0;
};

// Background with seeded hits of +5000 carrying the rejection bit, a few
// ordinary rejected pixels, hot pixels under another bit, blank pixels and
// one hit whose uncertainty is blank.
Frame make_frame(float background = 100.0f) {
  const std::size_t n = static_cast<std::size_t>(kN) * kN;
  Frame f{std::vector<float>(n), std::vector<float>(n, 3.0f), std::vector<float>(n, 0.0f)};
  std::uint64_t state = 12345;
  auto next = [&state]() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>(state >> 33);
  };
  for (std::size_t k = 0; k < n; ++k) {
    f.image[k] = background + static_cast<float>(next() % 100) / 10;
    f.unc[k] = 3.0f + static_cast<float>(next() % 20) / 10;
  }
  for (int h = 0; h < 20; ++h) {
    const std::size_t k = next() % n;
    f.image[k] += 5000.0f;
    f.mask[k] = kRejectBit;
    f.nan_unc_hit = k;
  }
  f.unc[f.nan_unc_hit] = std::numeric_limits<float>::quiet_NaN();
  for (int h = 0; h < 10; ++h) f.mask[next() % n] = kRejectBit;
  for (int h = 0; h < 6; ++h) {
    const std::size_t k = next() % n;
    if (f.mask[k] != 0.0f) continue;
    f.image[k] += 300.0f;
    f.mask[k] = kHotBit;
  }
  for (int h = 0; h < 4; ++h) f.image[next() % n] = std::numeric_limits<float>::quiet_NaN();
  return f;
}

bool same_bits(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || static_cast<float>(a) == static_cast<float>(b);
}

bool within_step(double got, double want) {
  if (std::isnan(got) || std::isnan(want)) return std::isnan(got) && std::isnan(want);
  const float w = static_cast<float>(want);
  const float step =
      std::nextafter(std::fabs(w), std::numeric_limits<float>::infinity()) - std::fabs(w);
  return std::fabs(got - want) <= step;
}

void run_ok(const TempDir& d, const char* program, const std::vector<std::string>& args) {
  const ProgramResult r = run_program(program, args, d.path(), 30);
  ASSERT_EQ(r.exit_status, 0) << r.output;
}

// The fixture frame (with `background`) regridded twice by tesswarp with
// `method` (its options): as it is ("one_") and with the rejection masks as
// a fatal DMASK ("two_"); then tessback repairs the first run.
Frame regrid_twice_and_repair(const TempDir& d, float background,
                              const std::vector<std::string>& method) {
  FrameDescription input;
  input.nx = input.ny = kN;
  skyweave::synth::set_frame_sip(input, 3, 1.5, 4, 7);
  const Frame f = make_frame(background);
  write_float_image(d.file("a.fits"), input, f.image);
  write_float_image(d.file("ua.fits"), input, f.unc);
  write_float_image(d.file("ma.fits"), input, f.mask);
  // 1.2 times coarser, turned 17 degrees; CRPIX 31.0 is exact in single precision.
  skyweave::synth::write_grf_table(d.file("grf.tbl"), skyweave::synth::grf_grid(61, 61, 1.2, 17.0));
  write_list_file(d.file("images.lst"), {"a.fits"});
  write_list_file(d.file("uncs.lst"), {"ua.fits"});
  write_list_file(d.file("masks.lst"), {"ma.fits"});
  std::vector<std::string> warp = {"-id", "images.lst", "-iu", "uncs.lst", "-fi", "grf.tbl"};
  warp.insert(warp.end(), method.begin(), method.end());
  warp.insert(warp.end(), {"-c", "cov"});
  std::vector<std::string> first = warp, second = warp;
  first.insert(first.end(), {"-o", "one"});
  second.insert(second.end(), {"-o", "two", "-d", "masks.lst", "-td", "1"});
  run_ok(d, "tesswarp", first);
  run_ok(d, "tesswarp", second);
  write_list_file(d.file("regrid.lst"), {"one_a.fits"});
  write_list_file(d.file("runcs.lst"), {"one_unc_ua.fits"});
  write_list_file(d.file("covs.lst"), {"one_a_cov.fits"});
  run_ok(d, "tessback",
         {"-id", "images.lst", "-ii", "regrid.lst", "-ci", "covs.lst", "-ri", "masks.lst", "-rm",
          "1", "-ud", "uncs.lst", "-ui", "runcs.lst"});
  return f;
}

TEST(TessbackEquivalence, RepairEqualsRegriddingWithoutTheRejectedPixels) {
  TempDir d;
  const Frame f = regrid_twice_and_repair(d, 100.0f, {"-in", "1"});

  const char* const names[3][3] = {{"reinterp_a.fits", "one_a.fits", "two_a.fits"},
                                   {"reinterp_a_covg.fits", "one_a_cov.fits", "two_a_cov.fits"},
                                   {"reinterp_unc_ua.fits", "one_unc_ua.fits", "two_unc_ua.fits"}};
  for (const auto& set : names) {
    SCOPED_TRACE(set[0]);
    const auto got = read_fits_image(d.file(set[0])).pixels;
    const auto one = read_fits_image(d.file(set[1])).pixels;
    const auto two = read_fits_image(d.file(set[2])).pixels;
    ASSERT_EQ(got.size(), one.size());
    ASSERT_EQ(got.size(), two.size());
    std::size_t differing = 0, took_second = 0, neither = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
      const bool as_first = same_bits(got[k], one[k]);
      const bool as_second = within_step(got[k], two[k]);
      if (!as_first && !as_second) ++neither;
      if (same_bits(one[k], two[k])) continue;
      ++differing;
      if (as_second) ++took_second;
    }
    EXPECT_EQ(neither, 0u);
    EXPECT_GT(differing, 20u);
    EXPECT_GE(took_second * 100, differing * 99) << took_second << " of " << differing;
  }
  if (std::system("command -v fitsverify >/dev/null 2>&1") == 0) {
    for (const auto& set : names) {
      const std::string command = "fitsverify -q " + d.file(set[0]) + " >/dev/null 2>&1";
      EXPECT_EQ(std::system(command.c_str()), 0) << set[0];
    }
  }
  // Flux bookkeeping: the integral of image times coverage falls by the
  // rejected input values times the pixel-area ratio (blank pixels add 0).
  auto integral = [&d](const char* image, const char* cov) {
    const auto v = read_fits_image(d.file(image)).pixels;
    const auto c = read_fits_image(d.file(cov)).pixels;
    double sum = 0.0;
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (!std::isnan(v[k]) && !std::isnan(c[k])) sum += v[k] * c[k];
    }
    return sum;
  };
  double rejected = 0.0;
  for (std::size_t k = 0; k < f.image.size(); ++k) {
    if (f.mask[k] == kRejectBit && !std::isnan(f.image[k])) rejected += f.image[k];
  }
  const double before = integral("one_a.fits", "one_a_cov.fits");
  const double after = integral("reinterp_a.fits", "reinterp_a_covg.fits");
  const double ratio = 1.0 / (1.2 * 1.2);
  EXPECT_NEAR(before - after, ratio * rejected, 1e-6 * before);
  // Every hit is gone from the image, the one with a blank uncertainty too.
  const auto repaired = read_fits_image(d.file("reinterp_a.fits")).pixels;
  for (double v : repaired) {
    if (!std::isnan(v)) {
      EXPECT_LT(v, 1000.0);
    }
  }
}

// Drizzle and cubic convolution: the same two tesswarp runs per method, on
// a frame of positive and one of negative background. A drizzle repair
// comes from v c - S with v and c read from single-precision files, so it
// meets the second run only within what their rounding allows; a cubic
// repair is the kernel again and meets it within one single-precision step.
struct MethodCase {
  const char* what;
  std::vector<std::string> warp;
  bool drizzle;
};

// The tolerance of a drizzle value: first run v1 with coverage c1, second
// run v2 with coverage d2.
double drizzle_bound(double v1, double c1, double v2, double d2) {
  const double eps = std::ldexp(1.0, -23);
  return 8.0 * eps * (std::fabs(v1) * c1 / std::fabs(d2) + std::fabs(v2) + c1);
}

TEST(TessbackEquivalence, DrizzleAndCubicRepairsEqualRegriddingWithoutTheRejectedPixels) {
  const std::vector<MethodCase> cases = {
      {"drizzle 0.7", {"-int", "2", "-df", "0.7"}, true},
      {"cubic, MAXBADPX 0", {"-int", "4", "-mbp", "0"}, false},
      {"cubic, MAXBADPX 1", {"-int", "4", "-mbp", "1"}, false},
  };
  for (float background : {100.0f, -50.0f}) {
    for (const MethodCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (background < 0 ? ", negative background" : ""));
      TempDir d;
      regrid_twice_and_repair(d, background, c.warp);
      const auto cov1 = read_fits_image(d.file("one_a_cov.fits")).pixels;
      const auto cov2 = read_fits_image(d.file("two_a_cov.fits")).pixels;
      const char* const names[3][3] = {
          {"reinterp_a.fits", "one_a.fits", "two_a.fits"},
          {"reinterp_a_covg.fits", "one_a_cov.fits", "two_a_cov.fits"},
          {"reinterp_unc_ua.fits", "one_unc_ua.fits", "two_unc_ua.fits"}};
      for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(names[which][0]);
        const auto got = read_fits_image(d.file(names[which][0])).pixels;
        const auto one = read_fits_image(d.file(names[which][1])).pixels;
        const auto two = read_fits_image(d.file(names[which][2])).pixels;
        ASSERT_EQ(got.size(), one.size());
        ASSERT_EQ(got.size(), two.size());
        std::size_t differing = 0, took_second = 0, neither = 0;
        for (std::size_t k = 0; k < got.size(); ++k) {
          const bool as_first = same_bits(got[k], one[k]);
          bool as_second = within_step(got[k], two[k]);
          if (c.drizzle && !as_second && !std::isnan(got[k]) && !std::isnan(two[k])) {
            const double v1 = which == 1 ? 1.0 : one[k];
            const double v2 = which == 1 ? 1.0 : two[k];
            as_second = std::fabs(got[k] - two[k]) <= drizzle_bound(v1, cov1[k], v2, cov2[k]);
          }
          if (!as_first && !as_second) ++neither;
          if (same_bits(one[k], two[k])) continue;
          ++differing;
          if (as_second) ++took_second;
        }
        EXPECT_EQ(neither, 0u);
        EXPECT_GT(differing, 20u);
        EXPECT_GE(took_second * 100, differing * 99) << took_second << " of " << differing;
      }
      if (std::system("command -v fitsverify >/dev/null 2>&1") == 0) {
        for (const auto& set : names) {
          const std::string command = "fitsverify -q " + d.file(set[0]) + " >/dev/null 2>&1";
          EXPECT_EQ(std::system(command.c_str()), 0) << set[0];
        }
      }
    }
  }
}

}  // namespace
