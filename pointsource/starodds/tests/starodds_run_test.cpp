// starodds as a program: the maps against the test's own statistic from
// first principles (kernel, noise power, window sums with mirror borders,
// rescaling and the logistic map), the -0 switch and the filtered image,
// the outputs' headers and echo, the kernel written as FITS and as a
// table, the errors that end a run before any output, and what the map
// means on sources of known signal-to-noise (printed, not gated).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pixcore/table_image.h"
#include "pointsource/starodds/starodds.h"
#include "support/table/tarn.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/run_program.h"
#include "tests/support/status_log.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// Runs the starodds program in a temporary folder and compares the images it writes with the same
// quantities recomputed here in plain loops. make_field or fixture builds a Field, write_field
// stores it as FITS files, base_args names those files on the command line, and run starts the
// program on them. expected works on the Field in memory, so both sides start from the same
// numbers. The StaroddsField tests share this path through their fixture class; the last test
// builds larger fields of its own.
const std::string kAncillary = SKYWEAVE_ANCILLARY_DIR;
constexpr int kN = 64;        // image size
constexpr int kFactor = 5;    // PRF oversampling
constexpr int kPrfSize = 55;  // PRF samples
constexpr int kK = 11;        // kernel size
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Takes args by value because the ancillary folder is appended to them. Bare names such as
// image.fits work because the program is given the folder that write_field filled.
ProgramResult run(const TempDir& d, std::vector<std::string> args) {
  args.insert(args.end(), {"-a", kAncillary});
  return skyweave::testing::run_program("starodds", args, d.path(), 60);
}

FrameDescription frame(int n) {
  FrameDescription f;
  f.nx = f.ny = n;
  f.ra = 123.456789;
  return f;
}

// Samples a round Gaussian on the oversampled grid: a sigma of 1.3 pixels is 6.5 samples, centred
// on sample 27 of 0 to 54. The division uses sigma in pixels, not in samples, so the peak is 1 /
// (2 pi 1.69) = 0.094 and samples taken 5 apart add up to about 1.
std::vector<float> gaussian_prf(double sigma_px) {
  std::vector<float> v(static_cast<size_t>(kPrfSize) * kPrfSize);
  const double s = sigma_px * kFactor, c = kPrfSize / 2;
  for (int y = 0; y < kPrfSize; ++y) {
    for (int x = 0; x < kPrfSize; ++x) {
      const double r2 = (x - c) * (x - c) + (y - c) * (y - c);
      v[static_cast<size_t>(y) * kPrfSize + x] =
          static_cast<float>(std::exp(-0.5 * r2 / (s * s)) / (2 * M_PI * sigma_px * sigma_px));
    }
  }
  return v;
}

// The kernel prf_mode makes of it at factor 5 and 11 x 11: the samples
// 27 + 5 (i - 5).
std::vector<double> subsampled(const std::vector<float>& prf) {
  // Offsets run from -5 to 5, which picks samples 2, 7, ... 52, all inside the 55 stored ones. A
  // larger kK or kFactor needs a larger kPrfSize: a 13 x 13 kernel would start at sample -3.
  std::vector<double> k;
  for (int j = 0; j < kK; ++j) {
    for (int i = 0; i < kK; ++i) {
      k.push_back(prf[static_cast<size_t>(kPrfSize / 2 + kFactor * (j - kK / 2)) * kPrfSize +
                      kPrfSize / 2 + kFactor * (i - kK / 2)]);
    }
  }
  return k;
}

// The image, its uncertainty and the pixels a mask rejects.
struct Field {
  int n = kN;
  std::vector<float> image, sigma;
  std::vector<bool> masked;
  std::vector<double> kernel;
};

struct Source {
  int x, y;
  double flux;
};

// N(0, 1) noise with sources painted with the kernel at whole pixels.
Field make_field(int n, const std::vector<Source>& sources, unsigned seed) {
  Field f;
  f.n = n;
  f.kernel = subsampled(gaussian_prf(1.3));
  // The seed makes the field repeat from run to run. normal_distribution may draw other values in
  // another standard library, so the printed counts can differ between platforms.
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  f.image.resize(static_cast<size_t>(n) * n);
  for (float& v : f.image) v = static_cast<float>(noise(random));
  for (const Source& s : sources) {
    for (int j = 0; j < kK; ++j) {
      for (int i = 0; i < kK; ++i) {
        const int x = s.x + i - kK / 2, y = s.y + j - kK / 2;
        // A source near the border loses the part of its kernel that falls outside: the fixture's
        // source at (2, 60) spans x from -3 to 7 and y from 55 to 65. Without this test x = -3
        // would land at the end of the row before.
        if (x < 0 || y < 0 || x >= n || y >= n) continue;
        f.image[static_cast<size_t>(y) * n + x] +=
            static_cast<float>(s.flux * f.kernel[static_cast<size_t>(j) * kK + i]);
      }
    }
  }
  // A sigma of 1 matches the unit noise, so a pixel that is not rejected weighs 1 in expected.
  f.sigma.assign(f.image.size(), 1.0f);
  f.masked.assign(f.image.size(), false);
  return f;
}

// The 64 x 64 fixture: six sources, one beside a masked 3 x 3 block, a
// NaN in the uncertainty image and one in the image.
Field fixture() {
  // The source at (33, 36) reaches x = 38, so its kernel covers the whole masked block. Neither
  // NaN, at (30, 10) and (8, 52), lies in the 11 x 11 window around a source, so the block is the
  // one rejected area that touches a source.
  Field f = make_field(
      kN, {{12, 14, 60}, {40, 20, 25}, {50, 50, 90}, {20, 45, 40}, {33, 36, 30}, {2, 60, 50}}, 7);
  for (int y = 35; y <= 37; ++y) {
    for (int x = 35; x <= 37; ++x) f.masked[static_cast<size_t>(y) * kN + x] = true;
  }
  f.sigma[static_cast<size_t>(10) * kN + 30] = kNaN;
  f.image[static_cast<size_t>(52) * kN + 8] = kNaN;
  return f;
}

void write_field(const TempDir& d, const Field& f) {
  const FrameDescription fr = frame(f.n);
  skyweave::synth::write_float_image(d.file("image.fits"), fr, f.image);
  skyweave::synth::write_float_image(d.file("sigma.fits"), fr, f.sigma);
  std::vector<skyweave::synth::MaskBits> bits;
  for (int i = 0; i < f.n * f.n; ++i) {
    // Turns the storage index back into x and y: for n = 64, index 2275 is pixel (35, 35). The 4
    // has to agree with the 4 that base_args passes as -mv1, or the block would not count as
    // masked.
    if (f.masked[static_cast<size_t>(i)]) bits.push_back({i % f.n, i / f.n, 4});
  }
  skyweave::synth::write_mask(d.file("mask.fits"), fr, bits);
  FrameDescription p;
  p.nx = p.ny = kPrfSize;
  skyweave::synth::write_float_image(d.file("prf.fits"), p, gaussian_prf(1.3));
}

std::vector<std::string> base_args(std::vector<std::string> extra) {
  std::vector<std::string> a = {"-i",       "image.fits", "-si",       "sigma.fits", "-prfi",
                                "prf.fits", "-xre",       "5",         "-yre",       "5",
                                "-x",       "11",         "-y",        "11",         "-nmask",
                                "1",        "-m1",        "mask.fits", "-mv1",       "4"};
  // Extra options go in front and may repeat one of those above. Tests that do so, such as -si
  // small_sigma.fits or -nmask 0, expect the first of the two to win; appended at the end, they
  // would no longer replace the base value.
  a.insert(a.begin(), extra.begin(), extra.end());
  return a;
}

// Mirrors an index about the border pixel without repeating that pixel: with n = 64, -1 becomes 1
// and 64 becomes 62. One fold is enough while the kernel's half width of 5 is less than n; with n
// = 4, -5 would become 5, still outside.
int reflect(int r, int n) { return r < 0 ? -r : (r >= n ? 2 * n - r - 2 : r); }

enum class Noise { kInternal, kExternal1, kExternal2 };

struct Expected {
  std::vector<double> map;        // probabilities
  std::vector<double> statistic;  // before rescaling
  std::vector<float> d;           // the input as the statistic used it
};

// `rejected_weight` is what a masked or NaN pixel weighs: 0 (it drops
// out) or -1 (it subtracts, as weights would when used as they stand).
Expected expected(const Field& f, Noise noise, double p, double rejected_weight = 0.0) {
  const int n = f.n;
  const size_t count = f.image.size();
  // The mean of the pixels that are not NaN fills the NaN ones, so the image needs at least one
  // good pixel. Masked pixels and those with a NaN sigma count in this mean.
  double sum = 0.0;
  long good = 0;
  for (float v : f.image) {
    if (!std::isnan(v)) sum += v, ++good;
  }
  Expected e;
  e.d = f.image;
  const float mean = static_cast<float>(sum / good);
  for (float& v : e.d) v = std::isnan(v) ? mean : v;
  std::vector<double> w(count);
  for (size_t i = 0; i < count; ++i) {
    const bool rejected = f.masked[i] || std::isnan(f.sigma[i]) || std::isnan(f.image[i]);
    w[i] = rejected ? rejected_weight : 1.0 / (double(f.sigma[i]) * f.sigma[i]);
  }
  double noise_power = 0.0, kernel_norm = 0.0;
  // The noise power is the mean square of the pixels below the mean, which keeps bright sources
  // out of it: -2, -1, 0, 3 give (4 + 1) / 2 = 2.5. The mean is subtracted from e.d in place, so
  // the window sums below use the subtracted image too.
  if (noise == Noise::kInternal) {
    double s2 = 0.0;
    for (float v : e.d) s2 += v;
    const float m2 = static_cast<float>(s2 / count);
    long negative = 0;
    for (float& v : e.d) {
      v -= m2;
      if (v < 0) noise_power += double(v) * v, ++negative;
    }
    noise_power /= negative;
  }
  for (double k : f.kernel) kernel_norm += k * k;
  e.statistic.assign(count, 0.0);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // r is the image filtered with the kernel, s the window's sum of squared pixels, a the
      // weighted sum of squared kernel values and b the sum of squared weighted pixels.
      double r = 0, s = 0, a = 0, b = 0;
      for (int j = 0; j < kK; ++j) {
        for (int i = 0; i < kK; ++i) {
          const size_t at =
              static_cast<size_t>(reflect(y + j - kK / 2, n)) * n + reflect(x + i - kK / 2, n);
          const double k = f.kernel[static_cast<size_t>(j) * kK + i], d = e.d[at];
          // Internal noise ignores the weights, so masked pixels take part in it at full value. A
          // rejected pixel drops out of the external sums alone.
          r += noise == Noise::kInternal ? d * k : d * k * w[at];
          s += d * d;
          a += k * k * w[at];
          b += d * w[at] * d * w[at];
        }
      }
      // -1 marks a pixel without a positive response; being below zero, it ends up at the prior.
      // For option 1 with unit weights and no noise, a source of flux F gives r = F sum k^2 and a
      // statistic of F^2 sum k^2 / 2, half its squared signal-to-noise: 50 for an SNR of 10.
      double v = -1;
      if (noise == Noise::kInternal && r > 0)
        v = (r * r / kernel_norm / 2) / std::sqrt(s * noise_power);
      // With weights of zero or more, r > 0 means that some pixel in the window has a weight above
      // zero, so a is not zero here.
      if (noise == Noise::kExternal1 && r > 0) v = r * r * 0.5 / a;
      if (noise == Noise::kExternal2 && r > 0 && b > 0) v = r * r * 0.5 / a / std::sqrt(b);
      e.statistic[static_cast<size_t>(y) * n + x] =
          std::isnan(f.image[static_cast<size_t>(y) * n + x]) ? NAN : v;
    }
  }
  double largest = 0;
  // A NaN statistic leaves largest as it is: std::max returns its first argument when the
  // comparison with NaN is false.
  for (double v : e.statistic) largest = std::max(largest, double(float(v)));
  // The scale is chosen so that at the largest statistic exp(-scaled) * odds equals kTopOdds,
  // which makes the top probability 1 / (1 + kTopOdds). A prior of 0.1 gives odds of 0.9 / 0.1 =
  // 9.
  const double odds = (1 - p) / p, scale = -std::log(starodds::kTopOdds / odds) / largest;
  for (double v : e.statistic) {
    const double scaled = float(float(v) * scale);
    // At zero the formula gives 1 / (odds + 1) = p, so the two branches meet there and the map
    // does not fall below the prior. NaN fails the comparison and gets p as well.
    e.map.push_back(scaled > 0 ? 1.0 / (std::exp(-scaled) * odds + 1) : p);
  }
  return e;
}

std::vector<double> pixels(const std::string& path) {
  return skyweave::synth::read_fits_image(path).pixels;
}

// GoogleTest makes a new object for every test, so each test has its own folder with fresh inputs
// and sees no files left by another.
class StaroddsField : public ::testing::Test {
 protected:
  void SetUp() override { write_field(dir, field); }
  TempDir dir;
  Field field = fixture();
};

TEST_F(StaroddsField, MapsEqualTheStatisticFromFirstPrinciples) {
  // The external cases pass no -noise, so they also pin external noise as the default.
  const struct {
    const char* name;
    std::vector<std::string> args;
    Noise noise;
  } cases[] = {
      {"internal", {"-noise", "internal_noise"}, Noise::kInternal},
      {"external option 1", {"-op", "1"}, Noise::kExternal1},
      {"external option 2", {"-op", "2"}, Noise::kExternal2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> extra = c.args;
    extra.insert(extra.end(), {"-o", "map.fits", "-apr", "0.1"});
    const ProgramResult r = run(dir, base_args(extra));
    ASSERT_EQ(r.exit_status, 0) << c.name << "\n" << r.output;
    if (c.noise == Noise::kInternal) {
      EXPECT_NE(r.output.find("MEAN SUBTRACT IS DONE\n"), std::string::npos) << "without -v";
    }
    const std::vector<double> got = pixels(dir.file("map.fits"));
    const Expected want = expected(field, c.noise, 0.1);
    ASSERT_EQ(got.size(), want.map.size());
    for (size_t i = 0; i < got.size(); ++i) {
      // ASSERT rather than EXPECT: a wrong map stops at its first bad pixel instead of printing up
      // to 4096 failures.
      ASSERT_NEAR(got[i], want.map[i], 1e-5) << c.name << " pixel " << i % kN << "," << i / kN;
    }
    const double top = *std::max_element(got.begin(), got.end());
    // A fixed number, because expected takes kTopOdds from the program's own header and would
    // follow a change of it unnoticed.
    EXPECT_NEAR(top, 0.9999, 1e-6) << c.name;
    EXPECT_FLOAT_EQ(got[static_cast<size_t>(52) * kN + 8], 0.1f) << "a NaN input pixel";
  }
}

// The source beside the masked block keeps the probability that the
// block's absence gives it: with weights of -1 it would be pushed down.
TEST_F(StaroddsField, MaskedPixelsDropOutOfTheSums) {
  // Without -op and -apr, the defaults of option 1 and a prior of 0.1 are tested here as well.
  ASSERT_EQ(run(dir, base_args({"-o", "map.fits"})).exit_status, 0);
  const std::vector<double> got = pixels(dir.file("map.fits"));
  const Expected dropped = expected(field, Noise::kExternal1, 0.1, 0.0);
  const Expected subtracted = expected(field, Noise::kExternal1, 0.1, -1.0);
  const size_t beside = static_cast<size_t>(36) * kN + 33;
  EXPECT_NEAR(got[beside], dropped.map[beside], 1e-5);
  // Proves that the check above can tell the two weightings apart at this pixel. The raw statistic
  // is compared, since each map is scaled by its own largest value.
  EXPECT_GT(std::abs(dropped.statistic[beside] - subtracted.statistic[beside]),
            0.05 * dropped.statistic[beside]);
}

TEST_F(StaroddsField, ZeroBackgroundAndFilteredImage) {
  ASSERT_EQ(run(dir, base_args({"-o", "map.fits", "-of", "filtered.fits", "-0", "-apr", "0.2"}))
                .exit_status,
            0);
  const std::vector<double> map = pixels(dir.file("map.fits"));
  const std::vector<double> filtered = pixels(dir.file("filtered.fits"));
  const Expected want = expected(field, Noise::kExternal1, 0.2);
  for (size_t i = 0; i < map.size(); ++i) {
    // -0 takes the prior off the map, so a pixel at the prior of 0.2 becomes 0 and the top one
    // about 0.7999. The filtered image is the input times that difference, which multiplies the
    // map's error by the pixel value; hence the tolerance that grows with it.
    ASSERT_NEAR(map[i], want.map[i] - 0.2, 1e-5) << i;
    ASSERT_NEAR(filtered[i], want.d[i] * (want.map[i] - 0.2), 1e-5 * (1 + std::abs(want.d[i])))
        << i;
  }
}

TEST_F(StaroddsField, WithoutMapNamesOnlyTheKernelAndTheLogAreWritten) {
  const auto before = skyweave::testing::folder_files(dir.path());
  ASSERT_EQ(run(dir, base_args({"-prfo", "k.fits", "-log", "run.log"})).exit_status, 0);
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()),
                                        {"k.fits", "run.log"});
}

TEST_F(StaroddsField, OutputHeadersAndEcho) {
  ASSERT_EQ(run(dir, base_args({"-o", "map.fits", "-of", "filtered.fits", "-prfo", "k.fits", "-log",
                                "run.log"}))
                .exit_status,
            0);
  for (const char* name : {"map.fits", "filtered.fits", "k.fits"}) {
    const ProgramResult v =
        skyweave::testing::run_program("/usr/bin/fitsverify", {"-q", dir.file(name)});
    EXPECT_EQ(v.exit_status, 0) << name << "\n" << v.output;
  }
  using skyweave::synth::find_card;
  for (const auto& [name, comment] :
       {std::pair<const char*, const char*>{"map.fits", "Probability"},
        {"filtered.fits", "Filtered image"}}) {
    const std::vector<std::string> cards = skyweave::synth::read_fits_cards(dir.file(name));
    // Copied in single precision: 7 significant digits.
    EXPECT_EQ(skyweave::synth::keyword_value_text(cards, "CRVAL1").value_or(""), "123.4568")
        << name;
    EXPECT_EQ(skyweave::synth::keyword_string(cards, "CTYPE1").value_or(""), "RA---TAN") << name;
    const std::string bunit = find_card(cards, "BUNIT").value_or("");
    // The fallback x makes a missing BUNIT fail; an empty fallback would pass for the empty string
    // expected here.
    EXPECT_EQ(skyweave::synth::keyword_string(cards, "BUNIT").value_or("x"), "") << name;
    EXPECT_NE(bunit.find("/ " + std::string(comment)), std::string::npos) << bunit;
    EXPECT_TRUE(find_card(cards, "SODPROC").has_value()) << name;
  }
  const std::string log = skyweave::synth::read_text_file(dir.file("run.log"));
  size_t at = 0;
  for (const char* label : {"FITS_In_Filename", "SOD_Out_Filename", "Filtered_Out_Filename",
                            "Sigma_Filename", "PRF_In_Filename", "Mode", "Noise_Type",
                            "Apriori_Probability", "Option", "PRF_Out_Filename", "PRF_Xsize",
                            "PRF_Ysize", "PRF_ResampleX_Factor", "PRF_ResampleY_Factor"}) {
    // The search starts where the label before was found, so the labels must come in this order.
    // The leading blank keeps a label from matching the tail of a longer word.
    const size_t next = log.find(std::string(" ") + label + " = ", at);
    ASSERT_NE(next, std::string::npos) << label << " after position " << at << "\n" << log;
    at = next;
  }
}

TEST_F(StaroddsField, KernelWrittenAsFitsAndAsTable) {
  ASSERT_EQ(run(dir, base_args({"-prfo", "k.fits"})).exit_status, 0);
  ASSERT_EQ(run(dir, base_args({"-prfo", "k.tbl"})).exit_status, 0);
  const std::vector<double> fits = pixels(dir.file("k.fits"));
  ASSERT_EQ(fits.size(), field.kernel.size());
  // Exact equality holds because the kernel is picked from the samples without arithmetic, and
  // field.kernel holds floats widened to double.
  for (size_t i = 0; i < fits.size(); ++i) EXPECT_EQ(fits[i], float(field.kernel[i])) << i;
  pixcore::TableInputImage table(dir.file("k.tbl").c_str(), pixcore::kRequired);
  ASSERT_EQ(table.Open("r"), 0);
  table.ReadImage();
  ASSERT_EQ(table.getX(), kK);
  ASSERT_EQ(table.getY(), kK);
  for (size_t i = 0; i < fits.size(); ++i) {
    // The bound is relative, as wide as rounding to four significant digits needs. The kernel's
    // corners are about 4e-7 of its peak, so an absolute bound sized for the peak would not test
    // them.
    EXPECT_NEAR(table.fdata[i], field.kernel[i], 5e-4 * field.kernel[i]) << i;
  }
  // The support reader: every value in its own cell, row r holding storage
  // indexes r*ny .. r*ny + ny - 1 behind the Row column.
  TblFileInfo* info = nullptr;
  const int h = tbl_open(dir.file("k.tbl").c_str(), &info);
  ASSERT_GE(h, 0);
  for (int r = 0; r < kK; ++r) {
    for (int c = 0; c < kK; ++c) {
      double v = 0;
      ASSERT_EQ(tbl_colval(h, r, c + 1, 1, &v), 0);
      EXPECT_NEAR(v, field.kernel[static_cast<size_t>(r) * kK + c], 5e-4 * v) << r << "," << c;
    }
  }
  tbl_close(h);
}

// A command-line word replaces a longer namelist word whole: the words
// compare as text, not over the rest of their buffers.
TEST_F(StaroddsField, CommandLineWordsOverrideLongerNamelistWords) {
  {
    // The braces close the file before the program reads it. The 8 letters of prf_mode laid over
    // the start of the 25-letter namelist word would leave that word unchanged.
    std::ofstream nl(dir.file("run.nl"));
    nl << "&STARODDS\n Mode = prf_mode_of_a_longer_name,\n"
       << " Noise_Type = external_noise_of_a_longer_name\n&end\n";
  }
  const ProgramResult r = run(dir, base_args({"-n", "run.nl", "-mode", "prf_mode", "-noise",
                                              "internal_noise", "-o", "map.fits"}));
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<double> got = pixels(dir.file("map.fits"));
  const Expected want = expected(field, Noise::kInternal, 0.1);
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want.map[i], 1e-5) << i;
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;
  // The full status, looked up in the log; its low byte is the exit status, so 0x26005F ends the
  // run with 0x5F = 95.
  unsigned code;
  const char* message;
};

TEST_F(StaroddsField, ErrorsEndTheRunBeforeAnyOutput) {
  // Inputs for single cases: an uncertainty image of another size, a constant image that has no
  // pixel below its mean and so no noise power, and a 4 x 4 image narrower than the 11-pixel
  // kernel.
  FrameDescription small = frame(32);
  skyweave::synth::write_float_image(dir.file("small_sigma.fits"), small,
                                     std::vector<float>(32 * 32, 1.0f));
  skyweave::synth::write_float_image(dir.file("flat.fits"), frame(kN),
                                     std::vector<float>(kN * kN, 3.0f));
  FrameDescription tiny = frame(4);
  skyweave::synth::write_float_image(dir.file("tiny.fits"), tiny, std::vector<float>(16, 1.0f));
  skyweave::synth::write_float_image(dir.file("tiny_sigma.fits"), tiny,
                                     std::vector<float>(16, 1.0f));
  const ErrorCase cases[] = {
      {"mode", base_args({"-mode", "best_mode"}), 0x26005F, "mode unknown"},
      {"noise", base_args({"-noise", "loud"}), 0x26005F, "noise type unknown"},
      {"prior above 1", base_args({"-apr", "1.5"}), 0x260049,
       "a priori probability is out of range"},
      {"option 3", base_args({"-op", "3"}), 0x260049, "only Options 1 and 2 supported"},
      {"prior 0", base_args({"-apr", "0"}), 0x420041, "apriori probability is out of range"},
      {"no input",
       {"-si", "sigma.fits", "-prfi", "prf.fits", "-xre", "5", "-yre", "5", "-x", "11", "-y", "11",
        "-o", "map.fits"},
       0x250057,
       "missing input filename"},
      {"no PRF",
       {"-i", "image.fits", "-si", "sigma.fits", "-xre", "5", "-yre", "5", "-o", "map.fits"},
       0x250057,
       "missing input filename"},
      {"sigma size", base_args({"-si", "small_sigma.fits"}), 0x270048,
       "input image and Sigma are of different sizes"},
      {"external without sigma",
       {"-i", "image.fits", "-prfi", "prf.fits", "-xre", "5", "-yre", "5", "-x", "11", "-y", "11",
        "-o", "map.fits"},
       0x400056,
       "memory has not been allocated for input image"},
      {"constant image", base_args({"-i", "flat.fits", "-noise", "internal_noise"}), 0x420040,
       "calculated noise power is zero"},
      {"kernel larger than image",
       {"-i", "tiny.fits", "-si", "tiny_sigma.fits", "-prfi", "prf.fits", "-xre", "5", "-yre", "5",
        "-x", "11", "-y", "11", "-o", "map.fits"},
       0x420048,
       "the kernel is larger than the image"},
      {"mixed factors", base_args({"-mode", "psf_mode", "-xre", "4"}), 0x60048,
       "the combination of odd and even scales is not implemented yet"},
  };
  for (const ErrorCase& c : cases) {
    {
      // Planted again for each case: a run that opened or removed its output before finding the
      // error would destroy this text.
      std::ofstream old(dir.file("map.fits"));
      old << "older output";
    }
    std::vector<std::string> args = c.args;
    args.insert(args.end(),
                {"-o", "map.fits", "-of", "f.fits", "-prfo", "k.fits", "-log", "run.log"});
    const ProgramResult r = run(dir, args);
    // Several cases share an exit status: 0x270048, 0x420048 and 0x60048 all end with 72. The
    // message and the full code in the log tell them apart.
    EXPECT_EQ(r.exit_status, static_cast<int>(c.code & 0xFF)) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << "\n" << r.output;
    EXPECT_TRUE(skyweave::testing::log_names_status(
        skyweave::synth::read_text_file(dir.file("run.log")), c.code))
        << c.name;
    EXPECT_EQ(skyweave::synth::read_text_file(dir.file("map.fits")), "older output") << c.name;
    EXPECT_FALSE(fs::exists(dir.file("f.fits"))) << c.name;
    EXPECT_FALSE(fs::exists(dir.file("k.fits"))) << c.name;
  }
}

// What the map means on 256 x 256 of N(0, 1) with 20 sources of SNR 5 to
// 50 (the matched filter's SNR: flux * sqrt(sum k^2)): the share of the
// sources whose pixel has P > 0.9, and the pixels above 0.9 without
// sources. Printed for the record; the map ranks pixels, it is not a
// calibrated probability.
TEST(StaroddsMeaning, SourcesAbove09BySignalToNoise) {
  const std::vector<double> k = subsampled(gaussian_prf(1.3));
  // The sum is about 0.047 for this kernel, so an SNR of 10 takes a flux of about 10 / 0.217 = 46.
  double norm = 0;
  for (double v : k) norm += v * v;
  std::vector<Source> sources;
  const double snrs[] = {5, 10, 20, 50};
  for (int s = 0; s < 20; ++s) {
    // A grid of 5 by 4 sources at least 50 pixels apart, so that no kernels overlap or reach the
    // border. s % 4 deals out the SNRs, five sources to each.
    sources.push_back({20 + (s % 5) * 50, 20 + (s / 5) * 60, snrs[s % 4] / std::sqrt(norm)});
  }
  for (bool with_sources : {true, false}) {
    TempDir dir;
    // Both passes use the same seed, so the second field is the first one without its sources.
    Field f = make_field(256, with_sources ? sources : std::vector<Source>{}, 11);
    write_field(dir, f);
    ASSERT_EQ(run(dir, base_args({"-o", "map.fits", "-nmask", "0"})).exit_status, 0);
    const std::vector<double> map = pixels(dir.file("map.fits"));
    if (!with_sources) {
      // The rescaling lifts the largest noise peak to the top value even without sources, so a
      // count above zero is normal.
      const long above = std::count_if(map.begin(), map.end(), [](double p) { return p > 0.9; });
      std::cout << "[ starodds ] source-free 256x256: " << above << " pixels with P > 0.9\n";
      continue;
    }
    // The SNR 50 sources are not printed; they set the scale. The statistic grows as SNR squared,
    // so, noise aside, SNR 20 reaches 0.16 of the top value of ln(9 * 9999) = 11.4, which gives P
    // = 0.41.
    for (double snr : {5.0, 10.0, 20.0}) {
      int n = 0, hit = 0;
      for (int s = 0; s < 20; ++s) {
        if (snrs[s % 4] != snr) continue;
        ++n;
        hit += map[static_cast<size_t>(sources[s].y) * 256 + sources[s].x] > 0.9;
      }
      std::cout << "[ starodds ] SNR " << snr << ": " << hit << " of " << n
                << " sources with P > 0.9\n";
    }
  }
}

}  // namespace
