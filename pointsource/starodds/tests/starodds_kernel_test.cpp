// starodds' kernels in-process: each kernel of a table of modes, factors
// and sizes against the test's own subsampling or weighted block sums of
// 125 x 125 and 127 x 127 PRF images; the refusals of the kernel step; the
// reflection at the image edge; the mapping to probabilities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pixcore/fits_output_image.h"
#include "pixcore/float_input_image.h"
#include "pixcore/masks.h"
#include "pixcore/object.h"
#include "pointsource/starodds/starodds.h"

namespace {

using pixcore::object;

// The command line of one in-process step (the word list outlives it).
class CommandLine {
 public:
  explicit CommandLine(std::vector<std::string> words) : words_(std::move(words)) {
    words_.insert(words_.begin(), "starodds");
    for (std::string& w : words_) pointers_.push_back(w.data());
    pointers_.push_back(nullptr);
    object::Argc = static_cast<int>(words_.size());
    object::Argv = pointers_.data();
  }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// Positive sample values that differ from sample to sample.
std::vector<float> prf_samples(int nx, int ny) {
  std::mt19937 random(static_cast<unsigned>(nx * 1000 + ny));
  std::uniform_real_distribution<float> value(0.5f, 1.5f);
  std::vector<float> v(static_cast<size_t>(nx) * ny);
  for (float& s : v) s = value(random);
  return v;
}

struct KernelCase {
  const char* name;
  bool psf;
  int nx, ny;          // input PRF image
  int a, b;            // factors
  int size_x, size_y;  // PRF_Xsize, PRF_Ysize (0: not given)
  int want_x, want_y;  // the kernel's size
};

// The kernel the test expects, from its own reading of the two modes:
// the subsample at nx/2 + a (i - mx/2), or the block of a x b samples (a +
// 1 x b + 1 with half weights on its borders for even factors) about
// nx/2 - a (mx/2) + a i; then the centred cut, which psf_mode normalises.
std::vector<double> expected_kernel(const KernelCase& c, const std::vector<float>& s) {
  auto size = [&](int n, int f) {
    if (f == 1) return n;
    int m = n / f;
    if (!c.psf) return m % 2 == 0 ? m - 1 : m;
    if (m % 2 == 0) return m + 1;
    return f * m < n ? m + 2 : m;
  };
  const int mx = size(c.nx, c.a), my = size(c.ny, c.b);
  auto weight = [](int f, int u) {
    if (f == 1) return u == 0 ? 1.0 : 0.0;
    if (f % 2 == 1) return std::abs(u) <= f / 2 ? 1.0 : 0.0;
    return std::abs(u) < f / 2 ? 1.0 : (std::abs(u) == f / 2 ? 0.5 : 0.0);
  };
  std::vector<double> full(static_cast<size_t>(mx) * my, 0.0);
  double total = 0.0;
  for (int j = 0; j < my; ++j) {
    for (int i = 0; i < mx; ++i) {
      double v = 0.0;
      if (!c.psf) {
        v = s[static_cast<size_t>(c.ny / 2 + c.b * (j - my / 2)) * c.nx + c.nx / 2 +
              c.a * (i - mx / 2)];
      } else {
        const int cx = c.nx / 2 - c.a * (mx / 2) + c.a * i;
        const int cy = c.ny / 2 - c.b * (my / 2) + c.b * j;
        for (int y = 0; y < c.ny; ++y) {
          for (int x = 0; x < c.nx; ++x) {
            v += weight(c.a, x - cx) * weight(c.b, y - cy) * s[static_cast<size_t>(y) * c.nx + x];
          }
        }
      }
      full[static_cast<size_t>(j) * mx + i] = v;
    }
  }
  std::vector<double> cut;
  for (int j = my / 2 - c.want_y / 2; j <= my / 2 + c.want_y / 2; ++j) {
    for (int i = mx / 2 - c.want_x / 2; i <= mx / 2 + c.want_x / 2; ++i) {
      cut.push_back(full[static_cast<size_t>(j) * mx + i]);
      total += cut.back();
    }
  }
  if (c.psf) {
    for (double& v : cut) v /= total;
  }
  return cut;
}

// A negative number cannot follow an option (it reads as an option
// itself), so a negative x size is given through the namelist section.
char g_namelist[64];

std::vector<std::string> kernel_words(const KernelCase& c) {
  std::vector<std::string> w = {"-xre", std::to_string(c.a), "-yre", std::to_string(c.b)};
  object::Buffer = nullptr;
  if (c.size_x < 0) {
    std::snprintf(g_namelist, sizeof g_namelist, " PRF_Xsize = %d ,\n&", c.size_x);
    object::Buffer = g_namelist;
  }
  if (c.size_x > 0) w.insert(w.end(), {"-x", std::to_string(c.size_x)});
  if (c.size_y != 0) w.insert(w.end(), {"-y", std::to_string(c.size_y)});
  return w;
}

// The kernel as Read_PRF builds it, from samples held in memory.
std::unique_ptr<starodds::Kernel> make_kernel(const KernelCase& c, std::vector<float>& samples) {
  CommandLine line(kernel_words(c));
  std::unique_ptr<starodds::Kernel> k;
  if (c.psf) {
    k = std::make_unique<starodds::OutputPSF>(starodds::kPrfOutput, starodds::kPrfXsize,
                                              starodds::kPrfYsize, starodds::kPrfXFactor,
                                              starodds::kPrfYFactor, pixcore::kOptionalFatal);
  } else {
    k = std::make_unique<starodds::PRF>(starodds::kPrfOutput, starodds::kPrfXsize,
                                        starodds::kPrfYsize, starodds::kPrfXFactor,
                                        starodds::kPrfYFactor, pixcore::kOptionalFatal);
  }
  k->Parse();
  k->Allocate(c.nx, c.ny);
  k->InputData(samples.data(), c.nx, c.ny);
  k->Resample();
  k->ResizeImage();
  if (c.psf) static_cast<starodds::OutputPSF*>(k.get())->Normalize();
  return k;
}

const KernelCase kKernels[] = {
    {"prf_factor5_full", false, 125, 125, 5, 5, 25, 25, 25, 25},
    {"prf_factor5_cut11", false, 125, 125, 5, 5, 11, 11, 11, 11},
    {"prf_factor4", false, 125, 125, 4, 4, 31, 31, 31, 31},
    {"prf_factor6", false, 125, 125, 6, 6, 19, 19, 19, 19},
    {"prf_xsize12_gives11", false, 125, 125, 5, 5, 12, 25, 11, 25},
    {"prf_y_only", false, 125, 125, 1, 5, 125, 25, 125, 25},
    {"psf_factor5_125", true, 125, 125, 5, 5, 0, 0, 25, 25},
    {"psf_factor5_127", true, 127, 127, 5, 5, 0, 0, 27, 27},
    {"psf_factor4_125", true, 125, 125, 4, 4, 0, 0, 33, 33},
    {"psf_y_only", true, 125, 125, 1, 5, 0, 0, 125, 25},
    {"psf_cut9", true, 127, 127, 5, 5, 9, 9, 9, 9},
};

class KernelTable : public ::testing::TestWithParam<KernelCase> {};

TEST_P(KernelTable, ValuesAreTheTestsOwnSubsampleOrBlockSum) {
  const KernelCase& c = GetParam();
  std::vector<float> samples = prf_samples(c.nx, c.ny);
  const std::unique_ptr<starodds::Kernel> k = make_kernel(c, samples);
  ASSERT_EQ(k->getX(), c.want_x);
  ASSERT_EQ(k->getY(), c.want_y);
  const std::vector<double> want = expected_kernel(c, samples);
  double sum = 0.0;
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_NEAR(k->fdata[i], want[i], 1e-6 * std::abs(want[i]) + 1e-9) << c.name << " pixel " << i;
    sum += k->fdata[i];
  }
  if (c.psf) {
    EXPECT_NEAR(sum, 1.0, 1e-6) << "a psf_mode kernel sums to 1";
  }
}

INSTANTIATE_TEST_SUITE_P(Starodds, KernelTable, ::testing::ValuesIn(kKernels),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StaroddsKernel, NamedSamplesAndBorderWeights) {
  // prf_mode at 5: output (12, 12) is sample (62, 62).
  KernelCase prf = kKernels[0];
  std::vector<float> s = prf_samples(125, 125);
  auto k = make_kernel(prf, s);
  EXPECT_EQ(k->fdata[12 * 25 + 12], s[62 * 125 + 62]);
  // psf_mode at 4 on 125: output (16, 16) is centred on sample (62, 62) and
  // sums rows and columns 60..64 with 0.5 on the borders, 0.25 in corners.
  KernelCase psf = kKernels[8];
  auto p = make_kernel(psf, s);
  double block = 0.0, total = 0.0;
  for (int y = 60; y <= 64; ++y) {
    for (int x = 60; x <= 64; ++x) {
      const double wx = (x == 60 || x == 64) ? 0.5 : 1.0, wy = (y == 60 || y == 64) ? 0.5 : 1.0;
      block += wx * wy * s[static_cast<size_t>(y) * 125 + x];
    }
  }
  // Every sample's weights over all footprints add up to 1 (the borders
  // are shared by two footprints), so the blocks sum to the samples' sum.
  for (float v : s) total += v;
  EXPECT_NEAR(p->fdata[16 * 33 + 16], block / total, 1e-6 * block / total);
}

struct RefusalCase {
  const char* name;
  KernelCase kernel;
  int exit_status;
};

// Each refusal ends the run with its status word (the exit status its low byte).
const RefusalCase kRefusals[] = {
    {"psf_mixed_parity", {"", true, 125, 125, 4, 5, 0, 0, 0, 0}, 0x48},
    {"size_beyond_kernel", {"", false, 125, 125, 5, 5, 27, 25, 0, 0}, 0x40},
    {"even_input", {"", false, 124, 125, 5, 5, 11, 11, 0, 0}, 0x5D},
    {"prf_factor_beyond_image", {"", false, 125, 125, 200, 5, 11, 11, 0, 0}, 0x48},
    {"factor_below_1", {"", false, 125, 125, 0, 5, 11, 11, 0, 0}, 0x49},
    {"negative_size", {"", false, 125, 125, 5, 5, -3, 11, 0, 0}, 0x49},
    {"prf_size_not_given", {"", false, 125, 125, 5, 5, 0, 11, 0, 0}, 0x40},
};

class KernelRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(KernelRefusal, EndsTheRun) {
  const RefusalCase& r = GetParam();
  KernelCase c = r.kernel;
  std::vector<float> s = prf_samples(c.nx, c.ny);
  EXPECT_EXIT(make_kernel(c, s), ::testing::ExitedWithCode(r.exit_status), "");
}

INSTANTIATE_TEST_SUITE_P(Starodds, KernelRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StaroddsKernel, NaNSampleIsRefused) {
  KernelCase c = kKernels[1];
  std::vector<float> s = prf_samples(125, 125);
  s[77] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EXIT(make_kernel(c, s), ::testing::ExitedWithCode(0x5D), "");
}

char const* kNoNames[] = {"", "", ""};

// The external statistic with unit weights and a one-hot kernel of 5 x 1
// reads one image column: value = d^2 / 2 at x = 0 names the column read.
TEST(StaroddsStatistic, ReflectionAtTheLeftEdgeSkipsTheEdgePixel) {
  CommandLine line({"-v0"});
  const int nx = 8, ny = 3;
  pixcore::FloatInputImage input(kNoNames, pixcore::kRequired);
  pixcore::FitsOutputImage map(kNoNames, pixcore::kPixelFloat, pixcore::kRequired);
  pixcore::SigmaMask weights(kNoNames, pixcore::kRequired);
  input.Allocate(nx, ny);
  map.Allocate(nx, ny);
  weights.Allocate(nx, ny);
  for (int i = 0; i < nx * ny; ++i) {
    input.fdata[i] = static_cast<float>(i % nx + 1);  // column c holds c + 1
    weights.fdata[i] = 1.0f;
  }
  std::vector<int> columns;
  for (int m = 0; m < 5; ++m) {
    starodds::PRF kernel(kNoNames, kNoNames, kNoNames, kNoNames, kNoNames, pixcore::kRequired);
    kernel.Allocate(5, 1);
    for (int i = 0; i < 5; ++i) kernel.fdata[i] = i == m ? 1.0f : 0.0f;
    for (int i = 0; i < nx * ny; ++i) map.fdata[i] = 0.0f;
    starodds::ComputeProbability(input, map, kernel, weights, 1);
    columns.push_back(static_cast<int>(std::lround(std::sqrt(2.0 * map.fdata[0]))) - 1);
  }
  EXPECT_EQ(columns, (std::vector<int>{2, 1, 0, 1, 2}));
}

TEST(StaroddsStatistic, ProbabilitiesFromTheRescaledStatistic) {
  CommandLine line({"-v0"});
  pixcore::FitsOutputImage map(kNoNames, pixcore::kPixelFloat, pixcore::kRequired);
  map.Allocate(6, 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float values[6] = {8.0f, 4.0f, 0.0f, -1.0f, nan, 2.0f};
  std::copy(values, values + 6, map.fdata);
  starodds::Rescale(map, 0.1);
  starodds::ApplyNonLinear(map, 0.1);
  EXPECT_NEAR(map.fdata[0], 0.9999, 1e-6);
  EXPECT_NEAR(map.fdata[1], 1.0 / (1.0 + 9.0 * std::sqrt(starodds::kTopOdds / 9.0)), 1e-6);
  EXPECT_NEAR(map.fdata[1], 0.9709, 1e-4);
  for (int i : {2, 3, 4}) EXPECT_FLOAT_EQ(map.fdata[i], 0.1f) << i;

  // Nowhere positive: the prior everywhere, no infinity on the way.
  const float none[6] = {0.0f, -1.0f, nan, -1.0f, 0.0f, -1.0f};
  std::copy(none, none + 6, map.fdata);
  starodds::Rescale(map, 0.25);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::isfinite(map.fdata[i]) || std::isnan(none[i]));
  starodds::ApplyNonLinear(map, 0.25);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(map.fdata[i], 0.25f) << i;

  // A prior of 1 gives a map of 1.
  std::copy(values, values + 6, map.fdata);
  starodds::Rescale(map, 1.0);
  starodds::ApplyNonLinear(map, 1.0);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(map.fdata[i], 1.0f) << i;
}

}  // namespace
