// tesswarp end to end, every regridding method but the default across five
// output grids: identity where the method promises it, flux kept (value x
// coverage for drizzle and point sampling, value for the forward cubic
// convolution), a quadratic ramp reproduced exactly by the backward cubic
// convolution, uncertainties, the pre-fill of pixels no input reaches, the
// method keywords, and the free-form table of the 4 x 4 grid giving the
// 4 x 4 grid's result.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "synth/fits_readback.h"
#include "tests/interpolation/warp_run_fixture.h"
#include "tests/support/pixels_near.h"

namespace {

using namespace warp_run;
using skyweave::synth::find_card;
using skyweave::synth::keyword_double;
using skyweave::synth::keyword_long;

// Runs tesswarp for each pairing of a method row and an output grid, then checks the files it
// wrote against values worked out from the inputs. A row sets the program's arguments, the kind of
// header, the input image and which checks apply. OutputToInput, built from the frame, the grid
// and the offsets read back, links output pixels to input positions for the quadratic and the
// unreached checks. The runs share one folder, and the frame, uncertainty and grid inputs are
// written anew before each run.
constexpr int kN = 24;

// The image a row feeds in follows from its flux check: the forward rows take the compact source,
// the backward cubic takes the quadratic because its samples are compared with the formula itself.
enum class Input { kRampWithStar, kQuadratic, kCompactSource };

// driz_fac is compared only for method 2 and grid_ratio only for method 3, so the other rows leave
// them at zero.
struct MethodRow {
  const char* name;
  int method;
  std::vector<std::string> args;
  FrameHeader header;
  Input input;
  bool forward;  // cubic convolution with flux conservation
  double driz_fac = 0.0;
  int grid_ratio = 0;
};

// The method 3 row with ratio 4 has to stay ahead of the method 5 row: the test stores its outputs
// grid by grid and asserts that they are there when method 5 runs.
const std::vector<MethodRow>& method_rows() {
  static const std::vector<MethodRow> rows = {
      {"2, d = 1", 2, {"-in", "2", "-df", "1"}, FrameHeader::kCd, Input::kRampWithStar, false, 1.0},
      {"2, d = 0.6",
       2,
       {"-in", "2", "-df", "0.6"},
       FrameHeader::kCd,
       Input::kRampWithStar,
       false,
       0.6},
      {"3, g = 1",
       3,
       {"-in", "3", "-gr", "1"},
       FrameHeader::kCd,
       Input::kRampWithStar,
       false,
       0.0,
       1},
      {"3, g = 4",
       3,
       {"-in", "3", "-gr", "4"},
       FrameHeader::kCd,
       Input::kRampWithStar,
       false,
       0.0,
       4},
      {"5, table of the 4 x 4 grid",
       5,
       {"-in", "5", "-ff", "grid4.tbl"},
       FrameHeader::kCd,
       Input::kRampWithStar,
       false},
      {"4 backward", 4, {"-in", "4"}, FrameHeader::kCd, Input::kQuadratic, false},
      {"4 forward, zero SIP",
       4,
       {"-in", "4", "-C"},
       FrameHeader::kCdZeroSip,
       Input::kCompactSource,
       true},
      {"4 forward, map of ones",
       4,
       {"-in", "4", "-C", "-Pi", "ones.fits"},
       FrameHeader::kCd,
       Input::kCompactSource,
       true},
  };
  return rows;
}

std::vector<double> input_values(Input kind) {
  switch (kind) {
    case Input::kRampWithStar:
      return ramp_with_star(kN);
    case Input::kQuadratic:
      return quadratic_ramp(kN);
    case Input::kCompactSource:
      return compact_source(kN, 12.3, 11.8, 1.5, 1000.0);
  }
  // Reached only by a value outside the enum, since each kind returns from the switch.
  return {};
}

// The output must be the whole frame, unshifted, with coverage 1 at every pixel, those on the
// edges included.
void expect_identity(const WarpOutputs& out, const std::vector<double>& input) {
  EXPECT_EQ(out.image.nx(), kN);
  EXPECT_EQ(out.image.ny(), kN);
  EXPECT_EQ(out.offset_x, 0);
  EXPECT_EQ(out.offset_y, 0);
  EXPECT_TRUE(skyweave::testing::pixels_near(out.image.pixels, input, kN, kN, 1e-9, 1e-6));
  EXPECT_TRUE(skyweave::testing::pixels_near(out.cov.pixels, std::vector<double>(input.size(), 1.0),
                                             kN, kN, 1e-6));
}

// Samples at least 2 input pixels from the input edges reproduce the
// quadratic with full coverage. Result: samples checked.
int expect_quadratic(const WarpOutputs& out, const OutputToInput& map) {
  int checked = 0;
  const long nx = out.image.nx(), ny = out.image.ny();
  for (long j = 0; j < ny; ++j) {
    for (long i = 0; i < nx; ++i) {
      double x = 0, y = 0;
      // Output pixels for which the map gives no input position are passed over and not counted.
      if (!map.centre(i, j, &x, &y)) continue;
      // Positions count from 1 at the centre of the first pixel, so taking off 0.5 measures from
      // the frame's outer edge. With kN = 24 the samples kept have lx and ly from 2 to 22: x = 2.5
      // gives 2.0 and is checked, x = 2.4 gives 1.9 and is not.
      const double lx = x - 0.5, ly = y - 0.5;
      if (lx < 2.0 || ly < 2.0 || lx > kN - 2.0 || ly > kN - 2.0) continue;
      const std::size_t k = static_cast<std::size_t>(j * nx + i);
      EXPECT_NEAR(out.image.pixels[k], quadratic(x, y), 1e-5) << "output " << i << ", " << j;
      EXPECT_NEAR(out.cov.pixels[k], 1.0, 1e-6) << "output " << i << ", " << j;
      // The count lets the caller demand a minimum; without it a map that placed no sample inside
      // the frame would pass unnoticed.
      ++checked;
    }
  }
  return checked;
}

// Where the method gave a value the uncertainty is the mean of the constant
// input uncertainty (the forward cubic: that constant times the weights).
void expect_uncertainty(const WarpOutputs& out, bool forward, double sigma) {
  for (std::size_t k = 0; k < out.image.pixels.size(); ++k) {
    // Blank or uncovered pixels have no mean to compare; expect_unreached looks at the pre-filled
    // uncertainty of those far outside the frame.
    if (std::isnan(out.image.pixels[k]) || out.cov.pixels[k] <= 0.0) continue;
    // With sigma 0.5 and coverage 0.8 the forward cubic must give 0.4, the other methods 0.5.
    const double want = forward ? sigma * out.cov.pixels[k] : sigma;
    // The assertion leaves this function at the first wrong pixel, so a fault across the image
    // prints one message, and the caller still goes on to its other checks.
    ASSERT_NEAR(out.unc.pixels[k], want, 1e-6) << "output pixel " << k;
  }
}

// Output pixels whose centre lies more than 3 input pixels outside the frame
// receive nothing from any method: blank, coverage 0, and the uncertainty
// as pre-filled (0 for the forward cubic, which divides but never blanks
// it; blank for every other method). Result: pixels checked.
int expect_unreached(const WarpOutputs& out, const OutputToInput& map, bool forward) {
  const std::vector<std::size_t> unreached = unreached_outputs(out, map, kN, 3.5);
  for (std::size_t k : unreached) {
    EXPECT_TRUE(std::isnan(out.image.pixels[k])) << "output pixel " << k;
    EXPECT_EQ(out.cov.pixels[k], 0.0) << "output pixel " << k;
    if (forward) {
      EXPECT_EQ(out.unc.pixels[k], 0.0) << "output pixel " << k;
    } else {
      EXPECT_TRUE(std::isnan(out.unc.pixels[k])) << "output pixel " << k;
    }
  }
  return static_cast<int>(unreached.size());
}

// Each has_value() comparison works both ways: a card must be present where the method calls for
// it and absent everywhere else. The method, drizzle and grid-ratio cards are expected in every
// output file, the cubic ones only in the image.
void expect_method_keywords(const MethodRow& row, const WarpOutputs& out) {
  struct File {
    const char* what;
    // Points into the WarpOutputs passed in, so no cards are copied and an entry is good only as
    // long as that object.
    const std::vector<std::string>* cards;
    bool image;
  };
  std::vector<File> files = {{"image", &out.image.cards, true},
                             {"coverage", &out.cov.cards, false},
                             {"uncertainty", &out.unc.cards, false}};
  if (out.bad) files.push_back({"bad coverage", &out.bad->cards, false});
  for (const File& f : files) {
    SCOPED_TRACE(f.what);
    const std::vector<std::string>& c = *f.cards;
    EXPECT_EQ(keyword_long(c, "INT_MTHD"), row.method);
    EXPECT_EQ(find_card(c, "DRIZ_FAC").has_value(), row.method == 2);
    if (row.method == 2) {
      // A missing card reads as 0 and fails here, as the method 2 rows expect 1 or 0.6.
      EXPECT_NEAR(keyword_double(c, "DRIZ_FAC").value_or(0), row.driz_fac, 1e-6);
    }
    EXPECT_EQ(find_card(c, "GRID_RAT").has_value(), row.method == 3);
    if (row.method == 3) {
      EXPECT_EQ(keyword_long(c, "GRID_RAT"), row.grid_ratio);
    }
    // False for the coverage and uncertainty files even under method 4, so the lines below also
    // require that those files lack both cards.
    const bool cubic = f.image && row.method == 4;
    EXPECT_EQ(find_card(c, "ALPHA").has_value(), cubic);
    EXPECT_EQ(find_card(c, "MAXBADPX").has_value(), cubic);
    if (cubic) {
      EXPECT_NEAR(keyword_double(c, "ALPHA").value_or(0), -0.5, 1e-12);
      EXPECT_EQ(keyword_long(c, "MAXBADPX"), 0);
    }
    EXPECT_EQ(find_card(c, "FLUXCONS").has_value(), f.image && row.forward);
    if (f.image && row.forward) {
      EXPECT_EQ(keyword_long(c, "FLUXCONS"), 1);
    }
  }
}

void expect_same_result(const WarpOutputs& got, const WarpOutputs& want) {
  const long nx = want.image.nx(), ny = want.image.ny();
  // Differing sizes end the comparison here, because the pixel arrays are then compared using the
  // one nx and ny.
  ASSERT_EQ(got.image.nx(), nx);
  ASSERT_EQ(got.image.ny(), ny);
  EXPECT_TRUE(
      skyweave::testing::pixels_near(got.image.pixels, want.image.pixels, nx, ny, 1e-9, 1e-6));
  EXPECT_TRUE(skyweave::testing::pixels_near(got.cov.pixels, want.cov.pixels, nx, ny, 1e-6));
}

TEST(TesswarpMethodGrid, IdentityFluxRampPrefillAndKeywords) {
  TempDir dir;
  // Written once before the loops, as it depends on neither the row nor the grid; only the method
  // 5 row names it.
  write_grid_sample_table(dir, "grid4.tbl", 4);
  const double sigma = 0.5;
  std::map<Grid, WarpOutputs> grid4_results;
  for (const MethodRow& row : method_rows()) {
    for (const GridSpec& spec : all_grids()) {
      SCOPED_TRACE(std::string(row.name) + " on " + spec.name);
      const FrameDescription frame = input_frame(kN, row.header);
      const FrameDescription grid = grid_for(frame, spec);
      const std::vector<double> input = input_values(row.input);
      write_image(dir.file("f.fits"), frame, input);
      write_image(dir.file("u.fits"), frame, std::vector<double>(input.size(), sigma));
      write_image(dir.file("ones.fits"), frame, std::vector<double>(input.size(), 1.0));
      write_grf_table(dir.file("grf.tbl"), grid);
      std::vector<std::string> args = {"-id",     "f.fits", "-iu", "u.fits", "-fi",
                                       "grf.tbl", "-c",     "cov", "-cb",    "bad"};
      args.insert(args.end(), row.args.begin(), row.args.end());
      const ProgramResult r = run_tesswarp(dir, args);
      // A failed run ends the whole test, later rows included, since there would be no dependable
      // outputs to read.
      ASSERT_EQ(r.exit_status, 0) << r.output;
      const WarpOutputs out = read_outputs(dir, "f", "u.fits", row.method >= 3);
      // The offsets come from the run's own outputs and must be known before any output pixel can
      // be traced back to the input.
      const OutputToInput map(frame, grid, out.offset_x, out.offset_y);

      if (spec.kind == Grid::kIdentity) expect_identity(out, input);
      // The input's sum is scaled by the area ratio of the two pixel grids. The tolerance is
      // relative: an expected 1000 allows a difference of 0.01.
      const double expected = area_ratio(frame, grid) * sum(input);
      if (row.forward) {
        EXPECT_NEAR(flux_by_value(out), expected, 1e-5 * expected);
      } else if (row.method == 4) {
        EXPECT_GE(expect_quadratic(out, map), 64);
      } else {
        EXPECT_NEAR(flux_by_coverage(out), expected, 1e-5 * expected);
      }
      expect_uncertainty(out, row.forward, sigma);
      const int unreached = expect_unreached(out, map, row.forward);
      // Only the rotated grid has to show unreached pixels; on the others the count may be zero,
      // and expect_unreached then checks nothing.
      if (spec.kind == Grid::kRotated) {
        EXPECT_GT(unreached, 0);
      }
      if (out.bad) {  // no blank input: no bad coverage
        EXPECT_EQ(sum(out.bad->pixels), 0.0);
      }
      expect_method_keywords(row, out);
      if (row.method == 3 && row.grid_ratio == 4) grid4_results[spec.kind] = out;
      if (row.method == 5) {
        // Without this check, operator[] below would insert an empty result for a missing grid and
        // compare against that.
        ASSERT_EQ(grid4_results.count(spec.kind), 1u);
        expect_same_result(out, grid4_results[spec.kind]);
      }
    }
  }
}

}  // namespace
