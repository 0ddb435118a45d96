// tesswarp end to end around the methods: the refusal of methods and grid
// ratios that would give empty images, blank input pixels in the point
// sampling (bad coverage) and in the cubic convolution (MAX_BAD_PIXELS),
// the free-form table errors, flux conservation switched off by the frame
// header, and the relative pixel-area map file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "synth/fits_readback.h"
#include "synth/tarn_tables.h"
#include "synth/text_files.h"
#include "tests/interpolation/warp_run_fixture.h"
#include "tests/support/pixels_near.h"

namespace {

using namespace warp_run;
using skyweave::synth::find_card;
using skyweave::synth::keyword_long;

constexpr int kN = 24;
const double kNan = std::numeric_limits<double>::quiet_NaN();

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A frame of kN x kN with `input`, its uncertainty image and the grid table.
void write_inputs(const TempDir& dir, const FrameDescription& frame,
                  const std::vector<double>& input, const FrameDescription& grid) {
  write_image(dir.file("f.fits"), frame, input);
  write_image(dir.file("u.fits"), frame, std::vector<double>(input.size(), 0.5));
  write_grf_table(dir.file("grf.tbl"), grid);
}

std::vector<std::string> with_common(std::vector<std::string> extra) {
  std::vector<std::string> args = {"-id",     "f.fits", "-iu", "u.fits", "-fi",
                                   "grf.tbl", "-c",     "cov", "-cb",    "bad"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  skyweave::synth::NamelistItems namelist;  // written to tw.nl and named with -n when set
};

// A method outside 1 to 5, or method 3 with fewer than one sample per
// pixel, would write images of zeros or blanks: the argument check refuses
// them like any other incomplete input.
TEST(TesswarpMethodOptions, RefusesMethodsAndGridRatiosThatGiveNoImage) {
  const RefusalCase cases[] = {
      {"method 0", {"-in", "0"}, {}},
      {"method 6", {"-in", "6"}, {}},
      {"method -1", {"-in", "-1"}, {}},
      {"method 3, grid ratio 0", {"-in", "3", "-gr", "0"}, {}},
      {"method 3, grid ratio -2", {"-in", "3", "-gr", "-2"}, {}},
      {"method 3, grid ratio by default", {"-in", "3"}, {}},
      {"method 2, drizzle factor 0", {"-in", "2", "-df", "0"}, {}},
      {"method 5 without a table", {"-in", "5"}, {}},
      {"namelist method 7", {}, {{"INTERP_METHOD", "7"}}},
      {"namelist grid ratio 0.9, truncated to 0",
       {},
       {{"INTERP_METHOD", "3"}, {"GRID_RATIO", "0.9"}}},
  };
  TempDir dir;
  const FrameDescription frame = input_frame(kN, FrameHeader::kCd);
  write_inputs(dir, frame, ramp_with_star(kN), grid_for(frame, grid_named(Grid::kShift)));
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = with_common(c.args);
    if (!c.namelist.empty()) {
      skyweave::synth::write_text_file(
          dir.file("tw.nl"), skyweave::synth::pipeline_namelist("TESSWARPIN", c.namelist));
      args.insert(args.begin(), {"-n", "tw.nl"});
    }
    const ProgramResult r = run_tesswarp(dir, args);
    EXPECT_EQ(r.exit_status, 64) << r.output;
    EXPECT_TRUE(
        contains(r.output, "Error in command line arguments; required input not complete.\n\n"))
        << r.output;
    EXPECT_TRUE(contains(r.output, "tesswarp Error Message      0x0014: REQ_ARGS_INCOMP.\n"));
    EXPECT_TRUE(contains(r.output, "tesswarp Error in Function  0x0020: PARSE_ARGS.\n"));
    EXPECT_TRUE(contains(r.output, "exit code 64\n"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("interp_f.fits")));
  }
}

struct SamplingCase {
  const char* name;
  std::vector<std::string> args;
  Grid grid;
};

// One blank input pixel under 4 x 4 samples (grid or free-form table): its
// samples go to the bad coverage, and the coverage of the output pixels they
// land in becomes 1 - bad coverage. On the identity grid the whole pixel is
// bad; shifted by (0.3, 0.7) pixels the samples split 1:3 and 3:1 per axis.
TEST(TesswarpMethodOptions, BlankSamplesBecomeBadCoverage) {
  const SamplingCase cases[] = {
      {"3, g = 4, identity", {"-in", "3", "-gr", "4"}, Grid::kIdentity},
      {"3, g = 4, shift", {"-in", "3", "-gr", "4"}, Grid::kShift},
      {"5, 4 x 4 table, shift", {"-in", "5", "-ff", "grid4.tbl"}, Grid::kShift},
  };
  TempDir dir;
  write_grid_sample_table(dir, "grid4.tbl", 4);
  const FrameDescription frame = input_frame(kN, FrameHeader::kCd);
  std::vector<double> input = ramp_with_star(kN);
  input[12 * kN + 11] = kNan;
  for (const SamplingCase& c : cases) {
    SCOPED_TRACE(c.name);
    write_inputs(dir, frame, input, grid_for(frame, grid_named(c.grid)));
    const ProgramResult r = run_tesswarp(dir, with_common(c.args));
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const WarpOutputs out = read_outputs(dir, "f", "u.fits", true);
    std::vector<double> bad_values;
    for (std::size_t k = 0; k < out.bad->pixels.size(); ++k) {
      const double bad = out.bad->pixels[k];
      if (bad == 0.0) continue;
      bad_values.push_back(bad);
      if (bad >= 1.0) {
        EXPECT_TRUE(std::isnan(out.image.pixels[k])) << k;
        EXPECT_EQ(out.cov.pixels[k], 0.0) << k;
      } else {
        EXPECT_FALSE(std::isnan(out.image.pixels[k])) << k;
        EXPECT_NEAR(out.cov.pixels[k], 1.0 - bad, 1e-6) << k;
      }
    }
    std::sort(bad_values.begin(), bad_values.end());
    const std::vector<double> want =
        c.grid == Grid::kIdentity ? std::vector<double>{1.0}
                                  : std::vector<double>{1 / 16.0, 3 / 16.0, 3 / 16.0, 9 / 16.0};
    EXPECT_TRUE(
        skyweave::testing::pixels_near(bad_values, want, static_cast<long>(want.size()), 1, 1e-6));
    if (c.grid == Grid::kIdentity) {
      EXPECT_EQ(out.bad->pixels[12 * kN + 11], 1.0);
      EXPECT_TRUE(std::isnan(out.image.pixels[12 * kN + 11]));
    }
  }
}

// The indices of the output pixels whose centre lies within `d` input
// pixels of input position (x0, y0) along both axes.
std::set<std::size_t> outputs_near(const WarpOutputs& out, const OutputToInput& map, double x0,
                                   double y0, double d) {
  std::set<std::size_t> found;
  for (long j = 0; j < out.image.ny(); ++j) {
    for (long i = 0; i < out.image.nx(); ++i) {
      double x = 0, y = 0;
      map.centre(i, j, &x, &y);
      if (std::fabs(x - x0) < d && std::fabs(y - y0) < d) {
        found.insert(static_cast<std::size_t>(j * out.image.nx() + i));
      }
    }
  }
  return found;
}

std::set<std::size_t> blank_outputs(const WarpOutputs& out) {
  std::set<std::size_t> found;
  for (std::size_t k = 0; k < out.image.pixels.size(); ++k) {
    if (std::isnan(out.image.pixels[k])) found.insert(k);
  }
  return found;
}

// One blank input pixel and the backward cubic convolution on the shifted
// grid, where every sample examines its 4 x 4 neighbours: with
// MAX_BAD_PIXELS 0 each sample within 2 pixels of the blank one is blank;
// with 1 only those for which it is one of the four closest points.
TEST(TesswarpMethodOptions, MaxBadPixelsDecidesWhichCubicSamplesAreBlank) {
  TempDir dir;
  const FrameDescription frame = input_frame(kN, FrameHeader::kCd);
  const FrameDescription grid = grid_for(frame, grid_named(Grid::kShift));
  std::vector<double> input = quadratic_ramp(kN);
  write_inputs(dir, frame, input, grid);
  ASSERT_EQ(run_tesswarp(dir, with_common({"-in", "4"})).exit_status, 0);
  const std::set<std::size_t> outside = blank_outputs(read_outputs(dir, "f", "u.fits", true));
  input[12 * kN + 11] = kNan;  // FITS pixel (12, 13)
  write_inputs(dir, frame, input, grid);
  for (int max_bad : {0, 1, 12}) {
    SCOPED_TRACE("MAX_BAD_PIXELS " + std::to_string(max_bad));
    const ProgramResult r =
        run_tesswarp(dir, with_common({"-in", "4", "-mb", std::to_string(max_bad)}));
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const WarpOutputs out = read_outputs(dir, "f", "u.fits", true);
    EXPECT_EQ(keyword_long(out.image.cards, "MAXBADPX"), max_bad);
    const OutputToInput map(frame, grid, out.offset_x, out.offset_y);
    const std::set<std::size_t> examined = outputs_near(out, map, 12.0, 13.0, 2.0);
    const std::set<std::size_t> closest = outputs_near(out, map, 12.0, 13.0, 1.0);
    ASSERT_EQ(examined.size(), 16u);
    ASSERT_EQ(closest.size(), 4u);
    std::set<std::size_t> want = outside;
    want.insert(closest.begin(), closest.end());
    if (max_bad == 0) want.insert(examined.begin(), examined.end());
    EXPECT_EQ(blank_outputs(out), want);
    for (std::size_t k : examined) {
      if (std::isnan(out.image.pixels[k])) {
        EXPECT_EQ(out.cov.pixels[k], 0.0) << k;
      } else {  // renormalised for the blank neighbour's weight
        EXPECT_GT(std::fabs(out.cov.pixels[k] - 1.0), 1e-5) << k;
      }
    }
  }
}

struct TableErrorCase {
  const char* name;
  std::vector<skyweave::synth::TarnColumnSpec> columns;  // none: no table file
  std::vector<std::string> messages;
};

// A free-form table that cannot be read stops the run before the frame's
// outputs are written.
TEST(TesswarpMethodOptions, FreeFormTableErrorsStopTheRun) {
  const TableErrorCase cases[] = {
      {"no table file",
       {},
       {" read_ff_input table error: open ifile = ff.tbl\n",
        "tesswarp Error Message      0x0011: FOPEN_FAILED.\n"}},
      {"no x and y columns",
       {{"point_id", 0, "int"}, {"weight", 0, "double"}},
       {"Missing Column 'x' in input FF_TABLE file\n",
        "Missing Column 'y' in input FF_TABLE file\n",
        "tesswarp Error Message      0x001e: MISSING_COLUMN in input GRF .\n"}},
      {"no point_id column",
       {{"x", 0, "double"}, {"y", 0, "double"}},
       {"Missing Column  'point_id' in  input FF_TABLE file\n",
        "tesswarp Error Message      0x001e: MISSING_COLUMN in input GRF .\n"}},
  };
  TempDir dir;
  const FrameDescription frame = input_frame(kN, FrameHeader::kCd);
  write_inputs(dir, frame, ramp_with_star(kN), grid_for(frame, grid_named(Grid::kShift)));
  for (const TableErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.file("ff.tbl"));
    if (!c.columns.empty()) {
      skyweave::synth::TarnTableSpec spec;
      spec.columns = c.columns;
      spec.rows.emplace_back(std::vector<std::string>(c.columns.size(), "0.5"));
      skyweave::synth::write_tarn_table(dir, "ff.tbl", spec);
    }
    const ProgramResult r = run_tesswarp(dir, with_common({"-in", "5", "-ff", "ff.tbl"}));
    EXPECT_EQ(r.exit_status, 64) << r.output;
    for (const std::string& m : c.messages) EXPECT_TRUE(contains(r.output, m)) << m << r.output;
    EXPECT_TRUE(contains(r.output, "tesswarp Error in Function  0x0017: READ_FF_TABLE.\n"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("interp_f.fits")));
  }
}

struct SwitchOffCase {
  const char* name;
  FrameHeader header;
  const char* warning;
};

// -C needs a CD matrix and SIP keywords to build the area map; without them
// the run warns, goes on without flux conservation and so regrids by the
// backward cubic convolution (pre-fill blank), writing no FLUXCONS and no
// map file.
TEST(TesswarpMethodOptions, FluxConservationSwitchedOffByTheHeader) {
  const SwitchOffCase cases[] = {
      {"CD matrix without SIP", FrameHeader::kCd,
       "Warning: The input image header has no distortion coefficients. Program continues "
       "without Flux Conservation.\n"},
      {"CDELT with zero SIP", FrameHeader::kCdeltZeroSip,
       "Warning: Need 4 elements of the CD matrix in the header of the input file. Program "
       "continues without Flux Conservation.\n"},
  };
  for (const SwitchOffCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const FrameDescription frame = input_frame(kN, c.header);
    const FrameDescription grid = grid_for(frame, grid_named(Grid::kRotated));
    write_inputs(dir, frame, quadratic_ramp(kN), grid);
    const ProgramResult r = run_tesswarp(dir, with_common({"-in", "4", "-C", "-Po", "map.fits"}));
    ASSERT_EQ(r.exit_status, 0) << r.output;
    EXPECT_TRUE(contains(r.output, c.warning)) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("map.fits")));
    const WarpOutputs out = read_outputs(dir, "f", "u.fits", true);
    EXPECT_FALSE(find_card(out.image.cards, "FLUXCONS"));
    const OutputToInput map(frame, grid, out.offset_x, out.offset_y);
    const std::vector<std::size_t> unreached = unreached_outputs(out, map, kN, 3.5);
    ASSERT_FALSE(unreached.empty());
    for (std::size_t k : unreached) EXPECT_TRUE(std::isnan(out.unc.pixels[k])) << k;
  }
}

struct AreaMapCase {
  const char* name;
  int bitpix;
  bool unsigned16;
  long nz;
  double a_2_0;  // the only SIP coefficient
};

// The map file is a floating-point image of the frame's two axes, whatever
// the frame's pixel type, scaling and planes: 1 everywhere with zero SIP,
// 1 + 2 A_2_0 (x - CRPIX1) with only A_2_0, since the pixel is stretched by
// dx/du = 1 + 2 A_2_0 (u - CRPIX1) and the stretch is linear across it.
TEST(TesswarpMethodOptions, AreaMapFileIsAFloatImageOfTheMap) {
  const AreaMapCase cases[] = {
      {"zero SIP, unsigned 16-bit cube with a blank", 16, true, 2, 0.0},
      {"A_2_0 only, 64-bit float frame", -64, false, 0, 2e-3},
  };
  for (const AreaMapCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FrameDescription frame = input_frame(kN, FrameHeader::kCdZeroSip);
    frame.bitpix = c.bitpix;
    frame.unsigned16 = c.unsigned16;
    frame.nz = c.nz;
    frame.background = 100.0;
    if (c.bitpix > 0) frame.nan_pixels = {{3, 4}};
    skyweave::synth::SipPolynomial a, b;
    a.order = b.order = 2;
    a.c[2][0] = c.a_2_0;
    skyweave::synth::set_frame_sip(frame, a, b, 3);
    skyweave::synth::write_frame(dir.file("f.fits"), frame);
    skyweave::synth::write_uncertainty_image(dir.file("u.fits"), frame);
    write_grf_table(dir.file("grf.tbl"), grid_for(frame, grid_named(Grid::kShift)));
    const ProgramResult r = run_tesswarp(dir, with_common({"-in", "4", "-C", "-Po", "map.fits"}));
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const FitsImageData m = skyweave::synth::read_fits_image(dir.file("map.fits"));
    EXPECT_TRUE(m.bitpix == -32 || m.bitpix == -64) << m.bitpix;
    ASSERT_EQ(m.naxes, (std::vector<long>{kN, kN}));
    for (const char* key : {"NAXIS3", "BZERO", "BSCALE", "BLANK"}) {
      EXPECT_FALSE(find_card(m.cards, key)) << key;
    }
    EXPECT_TRUE(find_card(m.cards, "COMMENT").has_value());
    std::vector<double> want(static_cast<std::size_t>(kN) * kN);
    const double crpix1 = skyweave::synth::frame_crpix1(frame);
    for (int j = 0; j < kN; ++j) {
      for (int i = 0; i < kN; ++i) want[j * kN + i] = 1.0 + 2.0 * c.a_2_0 * (i + 1 - crpix1);
    }
    const double tol = m.bitpix == -64 ? 1e-12 : 2e-7;
    EXPECT_TRUE(skyweave::testing::pixels_near(m.pixels, want, kN, kN, tol));
    const std::vector<std::string> cards =
        skyweave::synth::read_fits_cards(dir.file("interp_f.fits"));
    EXPECT_EQ(keyword_long(cards, "FLUXCONS"), 1);
  }
}

}  // namespace
