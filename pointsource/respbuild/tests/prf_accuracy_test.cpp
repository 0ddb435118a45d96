// respbuild's PRF against known PRFs: 100 stamps of each of three PRFs
// (a Gaussian and two cores with a halo), whose pixel response the test
// computes exactly from products of error functions. Scores: the shape
// (rms difference of the unit-sum grids within 6 px, over the peak), the
// centroid (distance of the first moments) and the normalisation (ratio of
// the integrals, less 1). The goals are the figures of the established PRF
// builders on the same stamps. Then the core-halo set with spikes and NaNs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "pointsource/respbuild/tests/respbuild_fixtures.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/text_files.h"

namespace {

using skyweave::synth::TempDir;

constexpr double kFwhm = 2.354820045;
constexpr int kStamp = 31;
constexpr int kFactor = 4;

struct Component {
  double fraction, fwhm_x, fwhm_y;
};
using Prf = std::vector<Component>;

// The fraction of a component's light that falls on the pixel whose centre
// lies (dx, dy) from the star.
double pixel_response(const Prf& prf, double dx, double dy) {
  double r = 0.0;
  for (const Component& c : prf) {
    const double sx = c.fwhm_x / kFwhm * std::sqrt(2.0), sy = c.fwhm_y / kFwhm * std::sqrt(2.0);
    r += c.fraction * 0.25 * (std::erf((dx + 0.5) / sx) - std::erf((dx - 0.5) / sx)) *
         (std::erf((dy + 0.5) / sy) - std::erf((dy - 0.5) / sy));
  }
  return r;
}

struct Spike {
  int stamp;
  double fraction;  // of the star's flux, in one pixel 4 px right of the star
};

// 100 stamps of the PRF, their list, and the pixel of each stamp's spike.
std::vector<std::pair<int, int>> write_stamps(const TempDir& d, const Prf& prf,
                                              const std::vector<Spike>& spikes,
                                              const std::vector<std::pair<int, int>>& nans) {
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> offset(-0.5, 0.5), flux(2.0e4, 2.0e5);
  std::normal_distribution<double> noise(0.0, 2.0);
  std::vector<std::string> names;
  std::vector<std::pair<int, int>> spiked;
  for (int k = 0; k < 100; ++k) {
    const double xc = 15.5 + offset(random), yc = 15.5 + offset(random), f = flux(random);
    std::vector<float> pixels(kStamp * kStamp);
    for (int y = 0; y < kStamp; ++y) {
      for (int x = 0; x < kStamp; ++x) {
        pixels[static_cast<size_t>(y * kStamp + x)] =
            static_cast<float>(f * pixel_response(prf, x + 0.5 - xc, y + 0.5 - yc) + noise(random));
      }
    }
    for (const Spike& s : spikes) {
      if (s.stamp != k) continue;
      const int px = static_cast<int>(xc) + 4, py = static_cast<int>(yc);
      pixels[static_cast<size_t>(py * kStamp + px)] += static_cast<float>(s.fraction * f);
      spiked.emplace_back(px, py);
    }
    for (const auto& [stamp, centre] : nans) {
      if (stamp != k) continue;
      const int px = centre ? 15 : 3, py = centre ? 16 : 27;
      pixels[static_cast<size_t>(py * kStamp + px)] = std::nanf("");
    }
    skyweave::synth::FrameDescription frame;
    frame.nx = frame.ny = kStamp;
    names.push_back("s" + std::to_string(k) + ".fits");
    skyweave::synth::write_float_image(d.file(names.back()), frame, pixels);
  }
  skyweave::synth::write_list_file(d.file("images.lst"), names);
  return spiked;
}

struct Scores {
  double shape = 0, centroid = 0, normalisation = 0;
};

Scores score(const skyweave::synth::FitsImageData& image, const Prf& prf) {
  const long n = image.nx();
  const long c = n / 2;
  double sum_p = 0, sum_t = 0, mx_p = 0, my_p = 0, mx_t = 0, my_t = 0, peak = 0;
  std::vector<double> truth(image.pixels.size());
  for (long y = 0; y < n; ++y) {
    for (long x = 0; x < n; ++x) {
      const size_t i = static_cast<size_t>(y * n + x);
      const double dx = static_cast<double>(x - c) / kFactor,
                   dy = static_cast<double>(y - c) / kFactor;
      truth[i] = pixel_response(prf, dx, dy);
      const double p = image.pixels[i];
      sum_p += p;
      sum_t += truth[i];
      mx_p += dx * p;
      my_p += dy * p;
      mx_t += dx * truth[i];
      my_t += dy * truth[i];
    }
  }
  double squares = 0;
  int count = 0;
  for (long y = 0; y < n; ++y) {
    for (long x = 0; x < n; ++x) {
      const size_t i = static_cast<size_t>(y * n + x);
      const double dx = static_cast<double>(x - c) / kFactor,
                   dy = static_cast<double>(y - c) / kFactor;
      peak = std::max(peak, truth[i] / sum_t);
      if (dx * dx + dy * dy > 36.0) continue;
      const double d = image.pixels[i] / sum_p - truth[i] / sum_t;
      squares += d * d;
      ++count;
    }
  }
  Scores s;
  s.shape = std::sqrt(squares / count) / peak;
  s.centroid = std::hypot(mx_p / sum_p - mx_t / sum_t, my_p / sum_p - my_t / sum_t);
  s.normalisation = sum_p / sum_t - 1.0;
  return s;
}

std::vector<std::string> build_args() {
  return {"-i",         "images.lst", "-op", "prf.fits", "-opc", "cov.fits", "-stat",
          "status.lst", "-prfXre",    "4",   "-prfYre",  "4",    "-seed",    "5"};
}

const Prf kGaussian = {{1.0, 2.5, 2.5}};
const Prf kCoreHalo = {{0.85, 2.35, 2.7}, {0.15, 8.0, 8.0}};
const Prf kWideCoreHalo = {{0.85, 3.8, 4.1}, {0.15, 10.0, 10.0}};

TEST(RespbuildAccuracy, ThreeKnownPrfs) {
  struct Case {
    const char* what;
    const Prf& prf;
    double shape;          // at most
    double normalisation;  // |.| at most; negative: not scored
    double expected_normalisation;
  };
  const Case cases[] = {
      {"Gaussian, FWHM 2.5 px", kGaussian, 0.0052, 0.005, 0.0},
      {"core 2.35 x 2.7 px, 15 % halo", kCoreHalo, 0.0086, -1, 0},
      {"core 3.8 x 4.1 px, 15 % halo", kWideCoreHalo, 0.0109, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    write_stamps(d, c.prf, {}, {});
    const auto r = respbuild_test::run(d, build_args());
    ASSERT_EQ(r.exit_status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000
                                                                          : 0);
    const Scores s = score(skyweave::synth::read_fits_image(d.file("prf.fits")), c.prf);
    std::printf("%s: shape %.4f %%, centroid %.5f px, normalisation %+.3f %%\n", c.what,
                100 * s.shape, s.centroid, 100 * s.normalisation);
    EXPECT_LE(s.shape, c.shape);
    EXPECT_LE(s.centroid, 0.005);
    if (c.normalisation >= 0) {
      EXPECT_LE(std::fabs(s.normalisation - c.expected_normalisation), c.normalisation);
    }
  }
}

// A 5 % spike 4 px from the star, in a set of 100 stamps, marks only the
// grid sample nearest to it (the window's half-width grows with the number
// of stamps); that sample's bilinear weight is split over four pixels, so
// the spike is rejected only where one of them takes more than the
// overlap. A spike left in raises the PRF within 2 px of its offset; the
// NaNs and the spikes leave the rest of the core as it was.
TEST(RespbuildAccuracy, SpikesAndNaNsLeaveTheCoreHaloPrfAsItWas) {
  TempDir clean, dirty;
  write_stamps(clean, kCoreHalo, {}, {});
  const std::vector<Spike> spikes = {{10, 0.05}, {20, 0.05}, {30, 0.05}};
  write_stamps(dirty, kCoreHalo, spikes, {{40, 0}, {50, 1}});
  ASSERT_EQ(respbuild_test::run(clean, build_args()).exit_status, 0);
  ASSERT_EQ(respbuild_test::run(dirty, build_args()).exit_status, 0);
  const auto a = skyweave::synth::read_fits_image(clean.file("prf.fits"));
  const auto b = skyweave::synth::read_fits_image(dirty.file("prf.fits"));
  ASSERT_EQ(a.nx(), b.nx());
  const long n = a.nx(), c = n / 2;
  double peak = 0, worst = 0, worst_near_spike = 0;
  for (double v : a.pixels) peak = std::max(peak, v);
  for (long y = 0; y < n; ++y) {
    for (long x = 0; x < n; ++x) {
      const double dx = static_cast<double>(x - c) / kFactor,
                   dy = static_cast<double>(y - c) / kFactor;
      if (dx * dx + dy * dy > 36.0) continue;
      const double d = std::fabs(a.pixels[static_cast<size_t>(y * n + x)] -
                                 b.pixels[static_cast<size_t>(y * n + x)]);
      const bool near_spike = std::fabs(dx - 4.0) <= 2.5 && std::fabs(dy) <= 2.5;
      (near_spike ? worst_near_spike : worst) = std::max(near_spike ? worst_near_spike : worst, d);
    }
  }
  std::printf(
      "largest difference within 6 px: %.4f %% of the peak away from the spikes, %.4f %% "
      "near them\n",
      100 * worst / peak, 100 * worst_near_spike / peak);
  EXPECT_LE(worst, 0.001 * peak);
  const std::vector<std::string> status = skyweave::synth::read_list_file(dirty.file("status.lst"));
  ASSERT_EQ(status.size(), 100u);
  EXPECT_EQ(status[50], "image #50 s50.fits has a NaN in the central box");
  EXPECT_EQ(status[40].find("NaN"), std::string::npos) << status[40];
}

}  // namespace
