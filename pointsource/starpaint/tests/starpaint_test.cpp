// starpaint as a program: painted flux and first moments against a
// pixel-integrated Gaussian computed here, the cut-out radii, the PRF
// regions, the flux units, the five outputs and template names, and the
// errors that end a run before any output.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pointsource/starpaint/starpaint.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/prf_maps.h"
#include "synth/regridded_frames.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

const std::string kAncillary = SKYWEAVE_ANCILLARY_DIR;
// PRF samples per detector pixel along one axis. It must agree with the "5" that prf_args passes;
// 101 samples then span 101 / 5 = 20.2 detector pixels.
constexpr int kFactor = 5;
constexpr int kPrfSize = 101;
// Multiplies the PRF samples that gaussian_prf makes, so their sum is not 1. A source of flux 1000
// can come out as 1000 only if the program normalises the PRF itself.
constexpr double kStoredScale = 3.7;

// The flux share of a unit Gaussian of width sigma in the detector pixel
// centred u pixels from it.
double pixel_share(double u, double sigma) {
  // erf takes its argument in units of sigma times the root of 2. The share is the difference of
  // the cumulative Gaussian at the pixel's two edges; for u = 0 and sigma = 1 it is erf(0.3536) =
  // 0.383.
  const double s = sigma * std::sqrt(2.0);
  return 0.5 * (std::erf((u + 0.5) / s) - std::erf((u - 0.5) / s));
}

// Sample (i, j) of the PRF: the pixel-integrated Gaussian at the sample's
// offset from the PRF centre, (i + 0.5 - PX/2) / factor detector pixels.
std::vector<float> gaussian_prf(int px, int py, double sigma) {
  std::vector<float> v(static_cast<size_t>(px) * py);
  for (int j = 0; j < py; ++j) {
    for (int i = 0; i < px; ++i) {
      // With px = 101 the middle sample i = 50 gives (50.5 - 50.5) / 5 = 0 and i = 0 gives -10, so
      // an odd size puts one sample exactly on the centre.
      const double u = (i + 0.5 - px / 2.0) / kFactor;
      const double w = (j + 0.5 - py / 2.0) / kFactor;
      // A round Gaussian separates, so the two-dimensional share is the product of the shares
      // along x and y. Samples are stored row by row with x running fastest.
      v[static_cast<size_t>(j) * px + i] =
          static_cast<float>(kStoredScale * pixel_share(u, sigma) * pixel_share(w, sigma));
    }
  }
  return v;
}

// Returns the bare name rather than the full path, so that it can go straight into a PRF map
// written to the same directory, which is also where run starts the program.
std::string write_prf(const TempDir& d, const std::string& name, double sigma, int px = kPrfSize,
                      int py = kPrfSize) {
  FrameDescription f;
  f.nx = px;
  f.ny = py;
  skyweave::synth::write_float_image(d.file(name), f, gaussian_prf(px, py, sigma));
  return name;
}

// A map of the PRFs over a detector of nx x ny, with the given rows.
std::string write_map(const TempDir& d, const std::vector<std::string>& prfs, int nx, int ny,
                      const std::vector<skyweave::synth::PrfMapRow>& rows) {
  // PRF_Filename_ keys count from 1, which is how the first number of a map row refers to them: a
  // row beginning with 2 uses prfs[1]. The other four numbers of a row are the region's size in x
  // and y and its first column and row, also counted from 1.
  std::vector<std::string> keys = {"\\int Number_PRF = " + std::to_string(prfs.size()),
                                   "\\int ImageX = " + std::to_string(nx),
                                   "\\int ImageY = " + std::to_string(ny)};
  for (size_t k = 0; k < prfs.size(); ++k) {
    keys.push_back("\\char PRF_Filename_" + std::to_string(k + 1) + " = " + prfs[k]);
  }
  return skyweave::synth::write_prf_map(d, "map.tbl", keys, rows);
}

// One table row. x and y are degrees or pixels depending on the Input_RA_Dec mode of the run; the
// table columns are called RA and Dec in either case.
struct Source {
  double x, y, flux, background;
};

std::string write_sources(const TempDir& d, const std::vector<Source>& sources,
                          const std::string& name = "sources.tbl") {
  skyweave::synth::TarnTableSpec spec;
  spec.columns = {
      {"RA", 22, "double"}, {"Dec", 22, "double"}, {"flux", 16, "real"}, {"bckgrnd", 16, "real"}};
  for (const Source& s : sources) {
    char x[32], y[32], f[32], b[32];
    // Twelve decimals keep sky positions far finer than the hundredth of a pixel checked later. A
    // NaN prints as text here, which is how the test of skipped rows gets its bad values into the
    // table.
    std::snprintf(x, sizeof x, "%.12f", s.x);
    std::snprintf(y, sizeof y, "%.12f", s.y);
    std::snprintf(f, sizeof f, "%.7g", s.flux);
    std::snprintf(b, sizeof b, "%.7g", s.background);
    spec.rows.push_back({x, y, f, b});
  }
  return skyweave::synth::write_tarn_table(d, name, spec);
}

FrameDescription plain_frame(long n) {
  FrameDescription f;
  f.nx = n;
  f.ny = n;
  return f;
}

// Runs the program inside the temporary directory, so tests can pass plain file names. The
// namelist goes in front of the arguments and the ancillary directory at the end. An empty
// namelist adds no -n at all, which leaves Input_RA_Dec at its default; the GRF tests depend on
// that.
ProgramResult run(const TempDir& d, std::vector<std::string> args,
                  const skyweave::synth::NamelistItems& namelist = {}) {
  if (!namelist.empty()) {
    skyweave::synth::write_text_file(d.file("starpaint.nl"),
                                     skyweave::synth::class_namelist("STARPAINT", namelist));
    args.insert(args.begin(), {"-n", "starpaint.nl"});
  }
  args.insert(args.end(), {"-a", kAncillary});
  return skyweave::testing::run_program("starpaint", args, d.path(), 30);
}

// The common arguments of a run with one 101 x 101 PRF (factor 5).
std::vector<std::string> prf_args(std::vector<std::string> more,
                                  const std::string& map = "map.tbl") {
  // The factors are fixed at 5 to match kFactor. Cases that need another factor, or none, write
  // their argument list out by hand instead of adding to this one.
  std::vector<std::string> a = {"-ie", "sources.tbl", "-prfi", map, "-prfXre", "5", "-prfYre", "5"};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

// The members start at zero because moments adds into them. After it returns, x and y are means
// and xx and yy are variances about those means, while sum stays the plain total.
struct Moments {
  double sum = 0.0, x = 0.0, y = 0.0, xx = 0.0, yy = 0.0;
};

// Sum, first moments (0-based pixel centres at k + 0.5) and the second
// moments of an image.
Moments moments(const skyweave::synth::FitsImageData& image) {
  Moments m;
  for (long j = 0; j < image.ny(); ++j) {
    for (long i = 0; i < image.nx(); ++i) {
      const double v = image.pixels[static_cast<size_t>(j * image.nx() + i)];
      m.sum += v;
      m.x += v * (i + 0.5);
      m.y += v * (j + 0.5);
    }
  }
  // The means have to be finished before the second pass, which measures the spread about them. An
  // image that sums to zero makes these divisions NaN or infinite, so callers pass images that
  // hold flux.
  m.x /= m.sum;
  m.y /= m.sum;
  for (long j = 0; j < image.ny(); ++j) {
    for (long i = 0; i < image.nx(); ++i) {
      const double v = image.pixels[static_cast<size_t>(j * image.nx() + i)];
      m.xx += v * (i + 0.5 - m.x) * (i + 0.5 - m.x);
      m.yy += v * (j + 0.5 - m.y) * (j + 0.5 - m.y);
    }
  }
  m.xx /= m.sum;
  m.yy /= m.sum;
  return m;
}

// Paints eleven sources through template mode, one output image per source, and checks that flux
// is kept and the centroid falls where the table put it, whatever the position within a pixel.
TEST(StarpaintFlux, TemplateModelKeepsFluxAndPositionAtEveryPhase) {
  TempDir d;
  write_prf(d, "prf.fits", 1.0);
  write_map(d, {"prf.fits"}, 64, 64, {{1, 64, 64, 1, 1}});
  skyweave::synth::write_frame(d.file("t.fits"), plain_frame(64));
  // The fixed seed gives the same ten positions on every run of the test. Each spans one full
  // pixel: table x from 30.5 to 31.5 is 30.0 to 31.0 when counted from 0.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> phase(0.0, 1.0);
  std::vector<Source> sources = {{32.0, 30.0, 1000.0, 0.0}};  // pixel-centre phase
  for (int k = 0; k < 10; ++k)
    sources.push_back({30.5 + phase(random), 31.5 + phase(random), 500.0, 0.0});
  write_sources(d, sources);
  const ProgramResult r =
      run(d, prf_args({"-template", "t.fits", "-op", "m"}), {{"Input_RA_Dec", "2"}});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  for (size_t k = 0; k < sources.size(); ++k) {
    SCOPED_TRACE(k);
    char name[64];
    // Output numbers follow the table row counted from 0, so row 0 is m_0000_t.fits. This mapping
    // holds because no row here is skipped.
    std::snprintf(name, sizeof name, "m_%04zu_t.fits", k);
    const Moments m = moments(skyweave::synth::read_fits_image(d.file(name)));
    // Source 0 sits on a pixel centre, at 32.0 - 0.5 = 31.5, where the stamp reads samples of the
    // PRF grid directly and the sum can be held to 1e-6. The arbitrary phases are allowed a
    // hundred times more.
    const double tolerance = k == 0 ? 1e-6 : 1e-4;
    EXPECT_NEAR(m.sum / sources[k].flux, 1.0, tolerance);
    if (k == 0) continue;
    // Table positions are FITS pixels; the image's 0-based one is 0.5 less.
    EXPECT_NEAR(m.x, sources[k].x - 0.5, 0.005);
    EXPECT_NEAR(m.y, sources[k].y - 0.5, 0.005);
  }
}

// The flux left after the cut-outs: the pixel-grid samples that a centred
// source reads, normalised, less those the radii zero (offsets to each
// sample's lower corner, in single precision as the table holds them).
double kept_share(double hole, double outer) {
  // kStoredScale is in both sums and cancels in the final ratio, so the result compares directly
  // with painted flux divided by table flux.
  const std::vector<float> prf = gaussian_prf(kPrfSize, kPrfSize, 1.0);
  double grid = 0.0, kept = 0.0;
  for (int j = 0; j < kPrfSize; j += kFactor) {
    for (int i = 0; i < kPrfSize; i += kFactor) {
      const double v = prf[static_cast<size_t>(j) * kPrfSize + i];
      // Added before the border test, so the normaliser covers the 21 x 21 grid samples at 0, 5,
      // ..., 100 while the kept sum covers 19 x 19 at most. Moving this line below the continue
      // would hide the flux lost at the border.
      grid += v;
      // A centred source reads columns and rows 5 .. 95 only.
      if (i < 5 || i > 95 || j < 5 || j > 95) continue;
      // Offsets are in PRF samples, not detector pixels. The middle sample i = 50 has dx = 50.5 -
      // 50 = 0.5, so even the centre lies at d2 = 0.5 and not at 0.
      const float dx = static_cast<float>(kPrfSize * 0.5 - i);
      const float dy = static_cast<float>(kPrfSize * 0.5 - j);
      const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
      // A negative radius stands for "not given". The hole also removes a sample exactly on its
      // radius, while the outer cut keeps one. With hole = 6, limit 36, the centre (0.5) and its
      // four side neighbours (20.5 or 30.5) go, and the nearest diagonal one (40.5) stays.
      if (hole >= 0 && hole * hole >= d2) continue;
      if (outer >= 0 && d2 > outer * outer) continue;
      kept += v;
    }
  }
  return kept / grid;
}

// Compares the painted flux with kept_share for a hole alone, an outer radius alone and both
// together. The source is at a pixel centre, which is the case kept_share models.
TEST(StarpaintFlux, HoleAndOuterRadiusRemoveTheZeroedSamples) {
  struct Case {
    double hole, outer;
  } cases[] = {{6.0, -1}, {-1, 12.0}, {3.0, 20.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hole) + " " + std::to_string(c.outer));
    TempDir d;
    write_prf(d, "prf.fits", 1.0);
    write_map(d, {"prf.fits"}, 64, 64, {{1, 64, 64, 1, 1}});
    skyweave::synth::write_frame(d.file("t.fits"), plain_frame(64));
    write_sources(d, {{32.0, 32.0, 1000.0, 0.0}});
    std::vector<std::string> args = prf_args({"-template", "t.fits", "-op", "m"});
    // The option is left out altogether for a negative radius, so the one-radius cases also cover
    // the program's behaviour when the other is absent.
    if (c.hole >= 0) args.insert(args.end(), {"-hole", std::to_string(c.hole)});
    if (c.outer >= 0) args.insert(args.end(), {"-outer", std::to_string(c.outer)});
    const ProgramResult r = run(d, args, {{"Input_RA_Dec", "2"}});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const Moments m = moments(skyweave::synth::read_fits_image(d.file("m_0000_t.fits")));
    EXPECT_NEAR(m.sum / 1000.0, kept_share(c.hole, c.outer), 1e-6);
    // Guards against a match that proves nothing: the three cases must really lose more than a
    // thousandth of the flux.
    EXPECT_LT(m.sum, 999.0);
  }
}

// A frame of image units "MJy/sr" with |det CD| = 1e-6 deg^2, a flat
// background and a little structure so that every output differs.
FrameDescription unit_frame(long n, double background) {
  FrameDescription f = plain_frame(n);
  // Pixels of 1e-3 degrees a side cover 1e-6 deg^2, or 3.0462e-10 sr. One MJy/sr over such a pixel
  // is 304.617 microjansky, which is where the divisor 304.617408 in the expected sums comes from.
  f.cd = std::array<double, 4>{-1e-3, 0.0, 0.0, 1e-3};
  f.background = background;
  f.extra_cards = {skyweave::synth::fits_card("BUNIT", "MJy/sr")};
  return f;
}

// A missing keyword becomes -1, which can't equal a real count, so the caller's comparison fails
// instead of throwing.
double npsadded(const skyweave::synth::FitsImageData& image) {
  return static_cast<double>(skyweave::synth::keyword_long(image.cards, "NPSADDED").value_or(-1));
}

// Checks the flux conversion for the same pixel area given in two header forms, and for a unit
// that is no surface brightness, where the flux must go in unconverted. For MJy/sr a flux of 1000
// becomes 1000 / 304.617 = 3.283 in the image.
TEST(StarpaintUnits, ConversionFactorsAndBackground) {
  struct Case {
    const char* what;
    std::vector<std::string> cards;
    bool cdelt;
    double expected_sum;
    const char* printed;
  } cases[] = {
      {"MJy/sr with a CD matrix",
       {skyweave::synth::fits_card("BUNIT", "MJy/sr")},
       false,
       1000.0 / 304.617408,
       nullptr},
      {"MJy/sr with CDELT",
       {skyweave::synth::fits_card("BUNIT", "MJy/sr")},
       true,
       1000.0 / 304.617408,
       nullptr},
      {"DN",
       {skyweave::synth::fits_card("BUNIT", "DN")},
       false,
       1000.0,
       "Warning, the units DN are not of surface brightness"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    write_prf(d, "prf.fits", 1.0);
    write_map(d, {"prf.fits"}, 64, 64, {{1, 64, 64, 1, 1}});
    FrameDescription f = plain_frame(64);
    if (c.cdelt) {
      f.form = skyweave::synth::LinearForm::kCdeltCrota;
      f.cdelt1 = -1e-3;
      f.cdelt2 = 1e-3;
    } else {
      f.cd = std::array<double, 4>{-1e-3, 0.0, 0.0, 1e-3};
    }
    f.extra_cards = c.cards;
    skyweave::synth::write_frame(d.file("a.fits"), f);
    skyweave::synth::write_list_file(d.file("images.lst"), {"a.fits"});
    // The table holds a background of 2, but these runs have no -back. If it were added
    // regardless, the sum would be 2 x 361 = 722 too high.
    write_sources(d, {{32.0, 32.0, 1000.0, 2.0}});
    const ProgramResult r =
        run(d, prf_args({"-i", "images.lst", "-op", "m_"}), {{"Input_RA_Dec", "2"}});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    if (c.printed) {
      // Looked for only where the case names a text; a null pointer means the output is not
      // examined, not that a warning must be absent.
      EXPECT_NE(r.output.find(c.printed), std::string::npos) << r.output;
    }
    const Moments m = moments(skyweave::synth::read_fits_image(d.file("m_a.fits")));
    EXPECT_NEAR(m.sum, c.expected_sum, 1e-5 * c.expected_sum);
  }
  // With Add_Background the background, in image units, lies under every
  // stamp pixel (19 x 19) besides the flux.
  TempDir d;
  write_prf(d, "prf.fits", 1.0);
  write_map(d, {"prf.fits"}, 64, 64, {{1, 64, 64, 1, 1}});
  skyweave::synth::write_frame(d.file("a.fits"), unit_frame(64, 0.0));
  skyweave::synth::write_list_file(d.file("images.lst"), {"a.fits"});
  write_sources(d, {{32.0, 32.0, 1000.0, 2.0}});
  const ProgramResult r =
      run(d, prf_args({"-i", "images.lst", "-op", "m_", "-back"}), {{"Input_RA_Dec", "2"}});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto image = skyweave::synth::read_fits_image(d.file("m_a.fits"));
  // The flux part is 3.283 and the background part 2 x 361 = 722, so about 725.283 is expected.
  // The background is not divided by the unit factor.
  EXPECT_NEAR(moments(image).sum, 1000.0 / 304.617408 + 2.0 * 19 * 19, 1e-3);
  // The source at FITS pixel 32 falls in column 31 counted from 0. Half of a 19-pixel stamp is 9,
  // so its first column is 31 - 9 = 22 and column 21 must be untouched. The PRF is negligible nine
  // pixels out, which leaves the bare background.
  EXPECT_NEAR(image.pixels[static_cast<size_t>(31 * 64 + 22)], 2.0, 1e-5);  // stamp corner
  EXPECT_EQ(image.pixels[static_cast<size_t>(31 * 64 + 21)], 0.0);          // beside the stamp
}

// Recomputes four outputs pixel by pixel from the input, the uncertainty and the painted model
// image, so an error in one formula shows up even if the total flux is right. The model itself is
// checked by its sum.
TEST(StarpaintOutputs, FiveOutputsOnTwoImagesMatchTheirFormulas) {
  TempDir d;
  write_prf(d, "prf.fits", 1.0);
  write_map(d, {"prf.fits"}, 48, 48, {{1, 48, 48, 1, 1}});
  std::vector<std::string> images = {"a.fits", "b.fits"}, uncertainties = {"ua.fits", "ub.fits"};
  for (int k = 0; k < 2; ++k) {
    // The backgrounds differ, 10 and 11, so outputs computed from the wrong image of the pair
    // would not match.
    FrameDescription f = unit_frame(48, 10.0 + k);
    f.stars = {{20.0, 24.0, 300.0, 1.5}};
    skyweave::synth::write_frame(d.file(images[k]), f);
    skyweave::synth::write_uncertainty_image(d.file(uncertainties[k]), f);
  }
  skyweave::synth::write_list_file(d.file("images.lst"), images);
  skyweave::synth::write_list_file(d.file("unc.lst"), uncertainties);
  // Two sources, both on each image.
  write_sources(d, {{20.0, 24.0, 5000.0, 0.0}, {30.3, 12.8, 3000.0, 0.0}});
  // Must repeat the values passed as -gain and -read below, since the sigma formula is evaluated
  // here with these.
  const double gain = 4.0, read_noise = 3.0;
  const ProgramResult r =
      run(d,
          prf_args({"-i", "images.lst", "-iu", "unc.lst", "-op", "m_", "-opl", "p_", "-orat", "r_",
                    "-opad", "a_", "-osigma", "s_", "-gain", "4", "-read", "3"}),
          {{"Input_RA_Dec", "2"}});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(images[k]);
    const auto in = skyweave::synth::read_fits_image(d.file(images[k]));
    const auto unc = skyweave::synth::read_fits_image(d.file(uncertainties[k]));
    const auto model = skyweave::synth::read_fits_image(d.file("m_" + images[k]));
    const auto pointless = skyweave::synth::read_fits_image(d.file("p_" + images[k]));
    const auto ratio = skyweave::synth::read_fits_image(d.file("r_" + images[k]));
    const auto added = skyweave::synth::read_fits_image(d.file("a_" + images[k]));
    const auto sigma = skyweave::synth::read_fits_image(d.file("s_" + images[k]));
    for (const auto* out : {&model, &pointless, &ratio, &added, &sigma}) {
      EXPECT_EQ(out->bitpix, -32);
      EXPECT_EQ(npsadded(*out), 2.0);
    }
    EXPECT_EQ(skyweave::synth::keyword_string(ratio.cards, "BUNIT").value_or("?"), "");
    // Both sources are whole on the 48 x 48 image, so the model holds (5000 + 3000) / 304.617 =
    // 26.26.
    EXPECT_NEAR(moments(model).sum, 8000.0 / 304.617408, 3e-3);
    int zero_model = 0;
    for (size_t i = 0; i < in.pixels.size(); ++i) {
      const double m = model.pixels[i], v = in.pixels[i], u = unc.pixels[i];
      ASSERT_NEAR(pointless.pixels[i], static_cast<float>(v - m), 1e-5);
      const float expected_ratio = static_cast<float>((v - m) / u);  // infinite where u is 0
      // Two equal infinities subtract to NaN, which ASSERT_NEAR rejects, so infinite ratios are
      // compared for equality.
      if (std::isinf(expected_ratio)) {
        ASSERT_EQ(ratio.pixels[i], expected_ratio);
      } else {
        ASSERT_NEAR(ratio.pixels[i], expected_ratio, 1e-5);
      }
      ASSERT_NEAR(added.pixels[i], static_cast<float>(v + m), 1e-5);
      // Where the model adds flux, sigma is computed anew from the counts: v + m = 12 with gain 4
      // and read noise 3 gives sqrt(12 / 4 + 9 / 16) = 1.887. Where the model is zero, the input
      // uncertainty must come through unchanged.
      if (m > 0.0) {
        ASSERT_NEAR(sigma.pixels[i],
                    std::sqrt((v + m) / gain + read_noise * read_noise / gain / gain), 1e-5);
      } else {
        ++zero_model;
        ASSERT_EQ(sigma.pixels[i], u);
      }
    }
    // Makes sure the branch for a zero model was really exercised. Two 19 x 19 stamps cover at
    // most 722 of the 2304 pixels, so well over 100 remain.
    EXPECT_GT(zero_model, 100);
  }
}

// Row 5 has a negative flux and gets no image, yet the later rows keep their own numbers:
// m_0006_t.fits still belongs to row 6. Output numbers can therefore be traced back to table rows.
TEST(StarpaintOutputs, TemplateNamesLeaveTheGapOfANegativeFlux) {
  TempDir d;
  write_prf(d, "prf.fits", 1.0);
  write_map(d, {"prf.fits"}, 32, 32, {{1, 32, 32, 1, 1}});
  skyweave::synth::write_frame(d.file("t.fits"), plain_frame(32));
  std::vector<Source> rows;
  for (int k = 0; k < 12; ++k) rows.push_back({16.0, 16.0, k == 5 ? -1.0 : 100.0, 0.0});
  write_sources(d, rows);
  const ProgramResult r =
      run(d, prf_args({"-template", "t.fits", "-op", "m"}), {{"Input_RA_Dec", "2"}});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  for (int k = 0; k < 12; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "m_%04d_t.fits", k);
    EXPECT_EQ(fs::exists(d.file(name)), k != 5) << name;
  }
}

// A NaN in flux or in position drops that row without ending the run, and the good row after the
// bad ones is still painted under its own number.
TEST(StarpaintOutputs, RowsWithoutFiniteFluxOrPositionAreSkipped) {
  TempDir d;
  write_prf(d, "prf.fits", 1.0);
  write_map(d, {"prf.fits"}, 32, 32, {{1, 32, 32, 1, 1}});
  skyweave::synth::write_frame(d.file("t.fits"), plain_frame(32));
  const double nan = std::nan("");
  write_sources(d, {{16.0, 16.0, 100.0, 0.0},
                    {16.0, 16.0, nan, 0.0},
                    {nan, 16.0, 100.0, 0.0},
                    {16.0, 16.0, 100.0, 0.0}});
  const ProgramResult r =
      run(d, prf_args({"-template", "t.fits", "-op", "m", "-v"}), {{"Input_RA_Dec", "2"}});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  for (int k = 0; k < 4; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "m_%04d_t.fits", k);
    EXPECT_EQ(fs::exists(d.file(name)), k == 0 || k == 3) << name;
  }
  // Messages count rows from 1 while file names count from 0, so "row 2" is the source whose
  // m_0001_t.fits must be missing.
  EXPECT_NE(r.output.find("row 2 skipped"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("row 3 skipped"), std::string::npos) << r.output;
  // Called directly, without running the program: four digits are a minimum width, so 10000 takes
  // five, and the directory of the template is dropped from the name.
  EXPECT_EQ(starpaint::TemplateOutputName("m", 10000, "/d/t.fits"), "m_10000_t.fits");
  EXPECT_EQ(starpaint::TemplateOutputName("m", 7, "/d/t.fits"), "m_0007_t.fits");
}

// The input stores unsigned 16-bit values through an offset, since 40000 does not fit a signed
// 16-bit integer. The output must be plain floats.
TEST(StarpaintOutputs, ScaledSixteenBitInputGivesFloatOutputs) {
  TempDir d;
  write_prf(d, "prf.fits", 1.0);
  write_map(d, {"prf.fits"}, 32, 32, {{1, 32, 32, 1, 1}});
  FrameDescription f = plain_frame(32);
  f.bitpix = 16;
  f.unsigned16 = true;
  f.background = 40000.0;
  skyweave::synth::write_frame(d.file("a.fits"), f);
  skyweave::synth::write_list_file(d.file("images.lst"), {"a.fits"});
  write_sources(d, {{16.0, 16.0, 1000.0, 0.0}});
  const ProgramResult r =
      run(d, prf_args({"-i", "images.lst", "-opl", "p_"}), {{"Input_RA_Dec", "2"}});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto out = skyweave::synth::read_fits_image(d.file("p_a.fits"));
  EXPECT_EQ(out.bitpix, -32);
  // A BZERO card copied from the input would make readers add the offset a second time to pixels
  // that already hold true values.
  EXPECT_FALSE(skyweave::synth::find_card(out.cards, "BZERO").has_value());
  // Expects 40000 x 1024 - 1000 = 40959000. Near 40000 single precision rounds by up to 0.00195,
  // which over 1024 pixels can add up to 2.0, the tolerance.
  EXPECT_NEAR(moments(out).sum, 40000.0 * 32 * 32 - 1000.0, 2.0);
}

// Takes its first argument by value and returns the longer copy, so the shared list in the error
// test can be extended for many cases without changing.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& more) {
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

// Each case starts one run that must stop with a given message and code. The upper 16 bits of the
// code name the function and the lower 16 the status: 0xE0049 prints Function 0x000e and Status
// 0x0049, and the process exits with 0x49 = 73.
TEST(StarpaintErrors, EachFailureEndsTheRunWithItsCodeAndNoOutput) {
  // Has images, sources and PRF but no output prefix. The first case uses it as it stands for that
  // reason; most others add an output or the option under test.
  const auto list = prf_args({"-i", "images.lst"});
  const skyweave::synth::NamelistItems pixels = {{"Input_RA_Dec", "2"}};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    skyweave::synth::NamelistItems namelist;
    const char* message;
    unsigned long code;
  } cases[] = {
      {"no output", list, pixels, "no output requested, no point running", 0x250040},
      {"no images", prf_args({"-op", "o_"}), pixels, "no input images are given", 0x270040},
      {"ratio without uncertainties", with(list, {"-orat", "o_"}), pixels,
       "ratio image is requested, list of uncertainties is missing", 0x270040},
      {"sigma without uncertainties", with(list, {"-osigma", "o_", "-gain", "2", "-read", "1"}),
       pixels, "sigma image is requested, list of uncertainties is missing", 0x270040},
      {"sigma without gain", with(list, {"-osigma", "o_", "-iu", "images.lst"}), pixels,
       "Gain is not given, create_sigma is selected", 0x250040},
      {"sigma without read noise", with(list, {"-osigma", "o_", "-iu", "images.lst", "-gain", "2"}),
       pixels, "Read_Noise is not given, create_sigma is selected", 0x250040},
      {"template without the model prefix", prf_args({"-template", "a.fits", "-opl", "o_"}), pixels,
       "Output_Starpaint_Prefix is required in template mode", 0x250040},
      {"no flux column", with(list, {"-op", "o_", "-fluxname", "nosuch"}), pixels,
       "flux and coordinates columns are mandatory in the input table", 0x270040},
      {"noise without gain", with(list, {"-op", "o_", "-add_n", "1"}), pixels,
       "Gain should be given and Add_Poisson_Noise is requested", 0x420040},
      {"resample factor 0",
       {"-ie", "sources.tbl", "-prfi", "map.tbl", "-prfXre", "0", "-prfYre", "5", "-i",
        "images.lst", "-op", "o_"},
       pixels,
       "PRF_ResampleX_Factor should be positive",
       0x250049},
      {"no x factor",
       {"-ie", "sources.tbl", "-prfi", "map.tbl", "-prfYre", "5", "-i", "images.lst", "-op", "o_"},
       pixels,
       "PRF_ResampleX_Factor is not given",
       0x250040},
      {"PRFNum 3 of 2", prf_args({"-i", "images.lst", "-op", "o_"}, "map3.tbl"), pixels,
       "prf number exceeds the max of", 0xE0049},
      {"no PRF in the map", prf_args({"-i", "images.lst", "-op", "o_"}, "map0.tbl"), pixels,
       "Number_PRF should be at least 1", 0xE0049},
      {"stamp size 0",
       with(list, {"-op", "o_"}),
       {{"Input_RA_Dec", "2"}, {"Dablet_Xsize", "0"}},
       "PS x-size should be at least 1",
       0x430049},
      {"stamp size -1",
       with(list, {"-op", "o_"}),
       {{"Input_RA_Dec", "2"}, {"Dablet_Xsize", "-1"}},
       "PS x-size should be at least 1",
       0x430049},
      {"stamp size 1e308", with(list, {"-op", "o_", "-psx", "1e308"}), pixels,
       "the value of Dablet_Xsize lies outside the range of an int '1e308'", 0x260049},
      {"pointing shift 1e308", with(list, {"-op", "o_", "-punc", "1e308"}), pixels,
       "PointingUnc should be a number of at most 1e6 pixels", 0x430049},
      {"pointing shift abc", with(list, {"-op", "o_", "-punc", "abc"}), pixels,
       "couldn't read a double from the value of PointingUncLabel 'abc'", 0x260049},
      {"resample factor 2147483647",
       {"-ie", "sources.tbl", "-prfi", "map.tbl", "-prfXre", "2147483647", "-prfYre", "5", "-i",
        "images.lst", "-op", "o_"},
       pixels,
       "PRF_ResampleX_Factor should be at most 65536",
       0x250049},
      {"ImageY 2147483648", prf_args({"-i", "images.lst", "-op", "o_"}, "maptall.tbl"), pixels,
       "ImageX and ImageY of the PRF map should be from 1 to 2147483647", 0xE0049},
      {"PRF of NaN only", prf_args({"-i", "images.lst", "-op", "o_"}, "mapnan.tbl"), pixels,
       "input PRF has no finite positive sample", 0xE005E},
      {"no PRF at the source", prf_args({"-i", "images.lst", "-op", "o_"}, "maphalf.tbl"), pixels,
       "could not find a PRF", 0x3E0040},
      {"pixel size missing", prf_args({"-i", "nocd.lst", "-op", "o_"}), pixels,
       "Neither CDmatrix nor keyword CDELT1 are not found in the fitsheader", 0x420040},
      {"uncertainty list too short", with(list, {"-orat", "o_", "-iu", "one.lst"}), pixels,
       "number of images should match the number of uncertainty images", 0x420048},
      {"output over its input", with(list, {"-opl", "./"}), pixels,
       "output would replace its input", 0x270040},
      {"mode 0 without GRF", with(list, {"-op", "o_"}), {}, "missing GRF_filename", 0x450040},
      {"GRF of another type",
       with(list, {"-op", "o_", "-grf", "g.FITS"}),
       {},
       "unrecognized file type for GRF file",
       0x450047},
  };
  // Each case gets a fresh directory with the full set of good and bad inputs, so files left by
  // one run can't affect the next and the cases differ only in arguments and namelist.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    write_prf(d, "prf.fits", 1.0);
    write_map(d, {"prf.fits"}, 32, 32, {{1, 32, 32, 1, 1}});
    std::vector<std::string> keys = {"\\int Number_PRF = 2", "\\int ImageX = 32",
                                     "\\int ImageY = 32", "\\char PRF_Filename_1 = prf.fits",
                                     "\\char PRF_Filename_2 = prf.fits"};
    // The map lists two PRFs but its row asks for number 3.
    skyweave::synth::write_prf_map(d, "map3.tbl", keys, {{3, 32, 32, 1, 1}});
    skyweave::synth::write_prf_map(
        d, "map0.tbl", {"\\int Number_PRF = 0", "\\int ImageX = 32", "\\int ImageY = 32"},
        {{1, 32, 32, 1, 1}});
    // From here on keys announces one PRF. The vector is changed step by step and shared by the
    // next two maps, so the order of these writes matters.
    keys[0] = "\\int Number_PRF = 1";
    // The only region spans columns 1 to 8, while the source sits at column 16, so no region holds
    // it.
    skyweave::synth::write_prf_map(d, "maphalf.tbl", keys, {{1, 8, 32, 1, 1}});
    // One more than the largest 32-bit signed integer. This must come after maphalf.tbl is
    // written, because that map needs a valid ImageY.
    keys[2] = "\\int ImageY = 2147483648";
    skyweave::synth::write_prf_map(d, "maptall.tbl", keys, {{1, 32, 32, 1, 1}});
    FrameDescription nan_prf;
    nan_prf.nx = nan_prf.ny = kPrfSize;
    skyweave::synth::write_float_image(
        d.file("nan.fits"), nan_prf,
        std::vector<float>(static_cast<size_t>(kPrfSize) * kPrfSize, std::nanf("")));
    skyweave::synth::write_prf_map(d, "mapnan.tbl",
                                   {"\\int Number_PRF = 1", "\\int ImageX = 32",
                                    "\\int ImageY = 32", "\\char PRF_Filename_1 = nan.fits"},
                                   {{1, 32, 32, 1, 1}});
    skyweave::synth::write_frame(d.file("a.fits"), unit_frame(32, 1.0));
    skyweave::synth::write_frame(d.file("b.fits"), unit_frame(32, 1.0));
    FrameDescription nocd = unit_frame(32, 1.0);
    // Leaving out one CD card is enough to make the matrix unusable, and the frame has no CDELT1
    // to fall back on.
    nocd.omit_keywords = {"CD1_1"};
    skyweave::synth::write_frame(d.file("nocd.fits"), nocd);
    skyweave::synth::write_list_file(d.file("images.lst"), {"a.fits", "b.fits"});
    // One entry against the two in images.lst, for the case where the lists don't match in length.
    skyweave::synth::write_list_file(d.file("one.lst"), {"a.fits"});
    skyweave::synth::write_list_file(d.file("nocd.lst"), {"nocd.fits"});
    // The file exists, so that the GRF case fails on the file type and not on a missing file.
    skyweave::synth::write_text_file(d.file("g.FITS"), "");
    write_sources(d, {{16.0, 16.0, 100.0, 0.0}});
    // Kept to show that the input survives. One case passes "./" as output prefix, which turns the
    // output name into ./a.fits, the input itself.
    const std::string before = skyweave::synth::read_text_file(d.file("a.fits"));
    const ProgramResult r = run(d, c.args, c.namelist);
    char line[96];
    std::snprintf(line, sizeof line, "Status Message: 0x%04lx", c.code & 0xFFFF);
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    std::snprintf(line, sizeof line, "from Function 0x%04lx", c.code >> 16);
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    // Only the low byte of the code is compared, as a process exit status carries eight bits.
    EXPECT_EQ(r.exit_status, static_cast<int>(c.code & 0xFF)) << r.output;
    for (const auto& e : fs::directory_iterator(d.path())) {
      // rfind with start position 0 matches only at the beginning of the name, so this rejects
      // files whose name starts with o_, the prefix most of the cases write to.
      EXPECT_NE(e.path().filename().string().rfind("o_", 0), 0u) << e.path();
    }
    EXPECT_EQ(skyweave::synth::read_text_file(d.file("a.fits")), before);
  }
}

constexpr double kDeg = M_PI / 180.0;

// Gnomonic projection about (ra0, dec0): sky [deg] to standard coordinates
// [deg], and back.
void sky_to_standard(double ra0, double dec0, double ra, double dec, double* xi, double* eta) {
  // cosc is the cosine of the angle between the point and the projection centre. It reaches zero
  // 90 degrees away, so this works only for points well inside that hemisphere, as on these small
  // frames.
  const double a = (ra - ra0) * kDeg, d = dec * kDeg, d0 = dec0 * kDeg;
  const double cosc = std::sin(d0) * std::sin(d) + std::cos(d0) * std::cos(d) * std::cos(a);
  *xi = std::cos(d) * std::sin(a) / cosc / kDeg;
  *eta = (std::cos(d0) * std::sin(d) - std::sin(d0) * std::cos(d) * std::cos(a)) / cosc / kDeg;
}

void standard_to_sky(double ra0, double dec0, double xi, double eta, double* ra, double* dec) {
  const double x = xi * kDeg, y = eta * kDeg, d0 = dec0 * kDeg;
  // rho is zero at the projection centre. The declination formula divides by it and needs its
  // guard; in the right ascension both arguments of atan2 become zero there, which yields 0 and so
  // ra0.
  const double rho = std::hypot(x, y), c = std::atan(rho);
  *dec = std::asin(std::cos(c) * std::sin(d0) +
                   (rho > 0 ? y * std::sin(c) * std::cos(d0) / rho : 0.0)) /
         kDeg;
  *ra = ra0 + std::atan2(x * std::sin(c),
                         rho * std::cos(d0) * std::cos(c) - y * std::sin(d0) * std::sin(c)) /
                  kDeg;
}

// Ideal (undistorted) FITS pixel of a frame to the sky, and back.
void pixel_to_sky(const FrameDescription& f, double x, double y, double* ra, double* dec) {
  const auto cd = skyweave::synth::frame_cd_matrix(f);
  // Offsets are taken from the reference pixel, in FITS pixels. No SIP terms are applied, so a
  // caller with a distorted frame has to add the A and B polynomials first.
  const double dx = x - skyweave::synth::frame_crpix1(f), dy = y - skyweave::synth::frame_crpix2(f);
  standard_to_sky(f.ra, f.dec, cd[0] * dx + cd[1] * dy, cd[2] * dx + cd[3] * dy, ra, dec);
}

void sky_to_pixel(const FrameDescription& f, double ra, double dec, double* x, double* y) {
  const auto cd = skyweave::synth::frame_cd_matrix(f);
  double xi = 0, eta = 0;
  sky_to_standard(f.ra, f.dec, ra, dec, &xi, &eta);
  // Inverts the 2 x 2 matrix through its determinant. With 1-arcsecond pixels and a negative first
  // term, xi of 1/3600 degree moves x by -1 and leaves y alone. A singular matrix would divide by
  // zero.
  const double det = cd[0] * cd[3] - cd[1] * cd[2];
  *x = skyweave::synth::frame_crpix1(f) + (cd[3] * xi - cd[1] * eta) / det;
  *y = skyweave::synth::frame_crpix2(f) + (-cd[2] * xi + cd[0] * eta) / det;
}

// The detector position whose forward SIP (A, B) gives the ideal position
// (x, y): Newton's method on the forward polynomials with a numerical
// Jacobian.
void detector_of_ideal(const skyweave::synth::SipModel& sip, double x, double y, double* u,
                       double* v) {
  // Maps a detector position to the ideal one by adding the A and B polynomials, evaluated at the
  // offset from the SIP reference pixel. This is the function whose inverse is wanted.
  auto forward = [&](double pu, double pv, double* fx, double* fy) {
    const double du = pu - sip.crpix1, dv = pv - sip.crpix2;
    *fx = pu + skyweave::synth::sip_poly_eval(sip.a, du, dv);
    *fy = pv + skyweave::synth::sip_poly_eval(sip.b, du, dv);
  };
  *u = x;
  *v = y;
  // Starts from the ideal position, which is close because the distortion is small, and makes 50
  // steps without a convergence test.
  for (int it = 0; it < 50; ++it) {
    double fx = 0, fy = 0, ax = 0, ay = 0, bx = 0, by = 0;
    // Step of the one-sided differences. The slopes needn't be exact: they affect how quickly the
    // iteration settles, while the point it settles on is set by the residual.
    const double h = 1e-4;
    forward(*u, *v, &fx, &fy);
    forward(*u + h, *v, &ax, &ay);
    forward(*u, *v + h, &bx, &by);
    const double j11 = (ax - fx) / h, j21 = (ay - fy) / h, j12 = (bx - fx) / h, j22 = (by - fy) / h;
    // rx and ry say how far the forward mapping still misses the target. The correction subtracted
    // below solves the 2 x 2 system for them by determinants.
    const double rx = fx - x, ry = fy - y, det = j11 * j22 - j12 * j21;
    *u -= (j22 * rx - j12 * ry) / det;
    *v -= (-j21 * rx + j11 * ry) / det;
  }
}

// The centroid (0-based) of the model within 10 pixels of (x, y).
void centroid(const skyweave::synth::FitsImageData& image, double x, double y, double* cx,
              double* cy) {
  // The 21 x 21 window holds a whole 19 x 19 stamp but isn't checked against the image edges, so
  // positions need 10 pixels of room. The lowest one used here, about 13.7, starts at pixel 3, and
  // the highest ends at 124 of 128.
  double sum = 0, sx = 0, sy = 0;
  for (long j = static_cast<long>(y) - 10; j <= static_cast<long>(y) + 10; ++j) {
    for (long i = static_cast<long>(x) - 10; i <= static_cast<long>(x) + 10; ++i) {
      const double v = image.pixels[static_cast<size_t>(j * image.nx() + i)];
      sum += v;
      sx += v * (i + 0.5);
      sy += v * (j + 0.5);
    }
  }
  *cx = sx / sum;
  *cy = sy / sum;
}

// Gives the same four sky points to the program in three ways, as sky positions and as pixels of a
// GRF read from a table or a header, and expects the same detector positions from them.
TEST(StarpaintPositions, SipFramesInAllThreeRoutesPaintWhereTheSipPutsThem) {
  FrameDescription frame = plain_frame(128);
  frame.cd = std::array<double, 4>{-1.0 / 3600, 0.0, 0.0, 1.0 / 3600};
  skyweave::synth::set_frame_sip(frame, 2, 1.5, 5, 3);
  // The inverse stored with the frame has its own misfit. It must stay well below the 0.01 pixel
  // tested at the end, or the comparison would measure the test data instead of the program.
  ASSERT_LT(frame.sip->inverse_residual_px, 0.003);
  // Scale and a rotation of 4 degrees set this grid apart from the frame, so a run that took the
  // grid positions for frame pixels would paint in the wrong places.
  FrameDescription grf = plain_frame(200);
  grf.form = skyweave::synth::LinearForm::kCdeltCrota;
  grf.cdelt1 = -1.1 / 3600;
  grf.cdelt2 = 1.1 / 3600;
  grf.crota2 = 4.0;
  // Sources at the four corners, each given by where the SIP puts it.
  const double corners[4][2] = {{14.3, 15.6}, {113.8, 14.2}, {15.1, 114.7}, {114.4, 113.9}};
  std::vector<Source> sky, grid;
  std::vector<std::array<double, 2>> expected;
  double largest_shift = 0.0;
  for (const auto& c : corners) {
    double ra = 0, dec = 0, gx = 0, gy = 0;
    // The sky position of the ideal pixel whose detector position is c.
    const double du = c[0] - frame.sip->crpix1, dv = c[1] - frame.sip->crpix2;
    const double ix = c[0] + skyweave::synth::sip_poly_eval(frame.sip->a, du, dv);
    const double iy = c[1] + skyweave::synth::sip_poly_eval(frame.sip->b, du, dv);
    // Records how far the distortion moves the corners. The later check that this exceeds 1 pixel
    // ensures that ignoring the SIP would miss the 0.01 tolerance by a wide margin.
    largest_shift = std::max(largest_shift, std::hypot(ix - c[0], iy - c[1]));
    pixel_to_sky(frame, ix, iy, &ra, &dec);
    sky.push_back({ra, dec, 1000.0, 0.0});
    // The same sky point expressed as a pixel of the GRF, for the two mode 0 routes.
    sky_to_pixel(grf, ra, dec, &gx, &gy);
    grid.push_back({gx, gy, 1000.0, 0.0});
    // The test's own inversion of A/B back from the ideal pixel.
    double u = 0, v = 0;
    // Should return to the chosen corner c. Solving for it from ix and iy, rather than copying c,
    // also exercises the forward polynomials that placed the source.
    detector_of_ideal(*frame.sip, ix, iy, &u, &v);
    expected.push_back({u - 0.5, v - 0.5});
  }
  ASSERT_GT(largest_shift, 1.0);
  struct Route {
    const char* what;
    std::vector<std::string> args;
    skyweave::synth::NamelistItems namelist;
    const std::vector<Source>* sources;
  } routes[] = {{"mode 1", {"-radec"}, {}, &sky},
                {"mode 0, GRF table", {"-grf", "grf.tbl"}, {}, &grid},
                {"mode 0, GRF header", {"-grf", "grf.fits"}, {}, &grid}};
  for (const Route& route : routes) {
    SCOPED_TRACE(route.what);
    TempDir d;
    write_prf(d, "prf.fits", 1.0);
    write_map(d, {"prf.fits"}, 128, 128, {{1, 128, 128, 1, 1}});
    skyweave::synth::write_frame(d.file("a.fits"), frame);
    skyweave::synth::write_list_file(d.file("images.lst"), {"a.fits"});
    skyweave::synth::write_grf_table(d.file("grf.tbl"), grf);
    skyweave::synth::write_frame(d.file("grf.fits"), grf);
    // Sky positions for mode 1, GRF pixels for the other two; the table columns look alike, so
    // pairing the wrong list with a route would fail.
    write_sources(d, *route.sources);
    const ProgramResult r =
        run(d, prf_args(with({"-i", "images.lst", "-op", "m_"}, route.args)), route.namelist);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const auto model = skyweave::synth::read_fits_image(d.file("m_a.fits"));
    for (size_t k = 0; k < expected.size(); ++k) {
      SCOPED_TRACE(k);
      double cx = 0, cy = 0;
      // The corners lie about 100 pixels apart, so the window around one expected position can't
      // pick up flux of another source.
      centroid(model, expected[k][0], expected[k][1], &cx, &cy);
      EXPECT_NEAR(cx, expected[k][0], 0.01);
      EXPECT_NEAR(cy, expected[k][1], 0.01);
    }
  }
}

// Places sources on both sides of a border between two PRF regions and tells from the width of the
// painted image which PRF was used.
TEST(StarpaintPrfChoice, EachPositionGetsThePrfItsRegionNames) {
  TempDir d;
  write_prf(d, "narrow.fits", 1.0);
  write_prf(d, "wide.fits", 2.0);
  // Region 1 covers FITS columns 1 to 32 and region 2 columns 33 to 64. Counted from 0 the border
  // is at 32.0, so 31.99 must still get the narrow PRF and 32.0 the wide one.
  write_map(d, {"narrow.fits", "wide.fits"}, 64, 64, {{1, 32, 64, 1, 1}, {2, 32, 64, 33, 1}});
  skyweave::synth::write_frame(d.file("t.fits"), plain_frame(64));
  // 0-based positions; the table holds FITS pixels, 0.5 more. The last
  // column's position 63.7 and the clamped -0.3 included.
  const double positions[] = {31.2, 31.99, 32.0, 63.0, 63.7, -0.3};
  const bool wide[] = {false, false, true, true, true, false};
  std::vector<Source> rows;
  for (double x : positions) rows.push_back({x + 0.5, 32.0, 1000.0, 0.0});
  write_sources(d, rows);
  const ProgramResult r =
      run(d, prf_args({"-template", "t.fits", "-op", "m"}), {{"Input_RA_Dec", "2"}});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  for (size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(positions[k]);
    char name[32];
    std::snprintf(name, sizeof name, "m_%04zu_t.fits", k);
    // The second moment along y (the stamps are whole in y): sigma^2 + 1/12.
    const Moments m = moments(skyweave::synth::read_fits_image(d.file(name)));
    // The 1/12 is the variance of a pixel one unit wide, which integrating over pixels adds: 1.083
    // for the narrow PRF and 4.083 for the wide one. The axis is y because the stamps at 63.7 and
    // -0.3 are cut by the image edge in x.
    EXPECT_NEAR(m.yy, wide[k] ? 4.0 + 1.0 / 12 : 1.0 + 1.0 / 12, 0.05);
  }
}

// Eight bright sources on a 128 x 128 frame, 32 pixels apart, bright
// enough for a wide PRF to fill every stamp pixel.
std::vector<Source> bright_sources() {
  // The eight sources share one position within a pixel, so their residual grids line up pixel by
  // pixel when correlated. For k = 5 the position is (24 + 32 + 0.3, 40 + 48 - 0.2) = (56.3,
  // 87.8). Stamps of 19 pixels don't overlap at this spacing.
  std::vector<Source> s;
  for (int k = 0; k < 8; ++k)
    s.push_back({24.0 + 32 * (k % 4) + 0.3, 40.0 + 48 * (k / 4) - 0.2, 1e7, 0.0});
  return s;
}

TEST(StarpaintNoise, PoissonNoiseIsScaledAndIndependentBetweenSourcesAndRuns) {
  TempDir d;
  write_prf(d, "prf.fits", 2.0);
  write_map(d, {"prf.fits"}, 128, 128, {{1, 128, 128, 1, 1}});
  skyweave::synth::write_frame(d.file("a.fits"), plain_frame(128));
  skyweave::synth::write_list_file(d.file("images.lst"), {"a.fits"});
  write_sources(d, bright_sources());
  const skyweave::synth::NamelistItems pixels = {{"Input_RA_Dec", "2"}};
  // The noise-free run is the reference; the noisy ones differ from it in -add_n and -gain.
  ASSERT_EQ(run(d, prf_args({"-i", "images.lst", "-op", "c_"}), pixels).exit_status, 0);
  // Two runs with equal arguments apart from the prefix, so differences between their images come
  // from the random stream.
  for (const char* prefix : {"n_", "o_"}) {
    const ProgramResult r =
        run(d, prf_args({"-i", "images.lst", "-op", prefix, "-add_n", "1", "-gain", "5"}), pixels);
    ASSERT_EQ(r.exit_status, 0) << r.output;
  }
  const auto clean = skyweave::synth::read_fits_image(d.file("c_a.fits"));
  const auto noisy = skyweave::synth::read_fits_image(d.file("n_a.fits"));
  const auto again = skyweave::synth::read_fits_image(d.file("o_a.fits"));
  // Normalised residuals per source, over the stamp's 19 x 19 pixels.
  std::vector<std::vector<double>> residuals;
  double sum2 = 0.0;
  int count = 0;
  for (const Source& s : bright_sources()) {
    std::vector<double> res;
    // The pixel that holds the source, counted from 0: 24.3 - 0.5 = 23.8 lies in pixel 23. The
    // stamp then reaches 9 pixels to either side.
    const long cx = static_cast<long>(s.x - 0.5), cy = static_cast<long>(s.y - 0.5);
    for (long j = cy - 9; j <= cy + 9; ++j) {
      for (long i = cx - 9; i <= cx + 9; ++i) {
        const size_t k = static_cast<size_t>(j * 128 + i);
        const double c = clean.pixels[k];
        // The variance expected is the clean value over the gain: 100 with gain 5 gives a sigma of
        // sqrt(20) = 4.47. Pixels of 1 or less count as zero but are still stored, so the residual
        // vectors keep equal length and order.
        const double z = c > 1.0 ? (noisy.pixels[k] - c) / std::sqrt(c / 5.0) : 0.0;
        res.push_back(z);
        if (c > 1.0) {
          sum2 += z * z;
          ++count;
        }
      }
    }
    residuals.push_back(res);
  }
  // At most 8 x 361 = 2888 pixels can count. More than 2000 are demanded so that the rms below is
  // a firm measure; its own scatter is then under 0.02, against the 0.1 allowed.
  ASSERT_GT(count, 2000);
  EXPECT_NEAR(std::sqrt(sum2 / count), 1.0, 0.1);
  for (size_t a = 0; a < residuals.size(); ++a) {
    for (size_t b = a + 1; b < residuals.size(); ++b) {
      double ab = 0, aa = 0, bb = 0;
      for (size_t k = 0; k < residuals[a].size(); ++k) {
        ab += residuals[a][k] * residuals[b][k];
        aa += residuals[a][k] * residuals[a][k];
        bb += residuals[b][k] * residuals[b][k];
      }
      // Independent noise over 361 pixels correlates by chance at about 1/19 = 0.05, so 0.2 leaves
      // room. A noise pattern reused for several sources would give values near 1.
      EXPECT_LT(std::fabs(ab / std::sqrt(aa * bb)), 0.2) << a << " " << b;
    }
  }
  // Fails if the random stream began at the same point in both runs.
  EXPECT_NE(noisy.pixels, again.pixels);
}

// The two images are alike and share one source, so any difference between their centroids comes
// from the pointing shift.
TEST(StarpaintNoise, PointingShiftsDifferBetweenImagesWithinTheirBound) {
  TempDir d;
  write_prf(d, "prf.fits", 1.0);
  write_map(d, {"prf.fits"}, 64, 64, {{1, 64, 64, 1, 1}});
  skyweave::synth::write_frame(d.file("a.fits"), plain_frame(64));
  skyweave::synth::write_frame(d.file("b.fits"), plain_frame(64));
  skyweave::synth::write_list_file(d.file("images.lst"), {"a.fits", "b.fits"});
  write_sources(d, {{32.0, 32.0, 1000.0, 0.0}});
  const ProgramResult r =
      run(d, prf_args({"-i", "images.lst", "-op", "m_", "-punc", "0.5"}), {{"Input_RA_Dec", "2"}});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const Moments a = moments(skyweave::synth::read_fits_image(d.file("m_a.fits")));
  const Moments b = moments(skyweave::synth::read_fits_image(d.file("m_b.fits")));
  for (const Moments* m : {&a, &b}) {
    // The unshifted centre is 32.0 - 0.5 = 31.5. The shift is bounded by 0.5 on each axis
    // separately, and 0.005 is the centroid tolerance used for unshifted sources.
    EXPECT_LE(std::fabs(m->x - 31.5), 0.5 + 0.005);
    EXPECT_LE(std::fabs(m->y - 31.5), 0.5 + 0.005);
  }
  // No shift at all, or one shift shared by both images, would leave the centroids together.
  EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 1e-3);
}

TEST(StarpaintUsage, UsageTextAndUnknownOptions) {
  TempDir d;
  // No arguments at all makes the program print its usage text. The lines are compared with their
  // exact spacing, so a change of layout in the program shows up here.
  const ProgramResult usage = skyweave::testing::run_program("starpaint", {}, d.path(), 30);
  const std::string text = usage.output;
  for (const char* line :
       {"       -n <input_namelist_fname> (Optional)\n",
        "       -psx Dablet_Xsize (Optional, alternative is the full PRF size; should be odd)\n",
        "       -psy Dablet_Ysize (same as above)\n",
        "       -template TemplateImage_Filename (Namelist or required if ImageListName is not "
        "given)\n",
        "       -gain Gain (Required if Output_Sigma_Prefix is set.)\n",
        "       The choice are 1(radec), 0(use grf), 2(pixel coordinates without conversion)\n",
        "       -grf GRF_Filename (Required if Input_RA_Dec is not set.)\n",
        "       -add_n AddPoissonNoiseLabel (optional, default is 0)\n",
        "       -punc PointingUncLabel (optional, default is 0.000000)\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  EXPECT_EQ(text.find("prfXre"), std::string::npos);
  // find returns offsets into the text, so these two comparisons check the order in which groups
  // of options are printed, not just that they occur.
  EXPECT_LT(text.find("-refpoint"), text.find("-d  (prints debug statements) \n"));
  EXPECT_LT(text.find("-v  (verbose output)          \n"), text.find("-add_n"));
  const ProgramResult r = run(d, {"-bogus", "-op", "m"});
  EXPECT_NE(r.output.find("argument on the command line \"-bogus\" is not known\n"),
            std::string::npos)
      << r.output;
}

}  // namespace
