// tessback's frame loop through the built program: small frames whose
// regridded frame shares (or half-shares) the input's pixel grid, so that
// each repaired value is known by hand; the refusals of the regridded
// frame's keywords; and the outputs' names and headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::find_card;
using skyweave::synth::fits_card;
using skyweave::synth::FrameDescription;
using skyweave::synth::read_fits_image;
using skyweave::synth::TempDir;
using skyweave::synth::write_float_image;
using skyweave::synth::write_list_file;
using skyweave::synth::write_text_file;
using skyweave::testing::ProgramResult;
using skyweave::testing::run_program;

// Runs the built tessback on 8 by 8 frames in a temporary directory and compares what it writes
// with values worked out by hand. A FrameSet describes one fixture, write_set turns it into images
// and list files, run adds the common arguments, and expect_code checks the exit status and the
// printed codes. The files have to exist before run is called, since the lists name them relative
// to that directory. The input holds one bright pixel that the mask normally rejects, so the
// expected changes stay within a few pixels of row 3.
constexpr int kN = 8;
constexpr float kValue = 2.0f;
constexpr float kHit = 1000.0f;

// Row-major index with the column first and both zero-based: at(3, 3) is 3 * 8 + 3 = 27. Nothing
// checks the range, so at(8, 0) would land on column 0 of row 1.
std::size_t at(int i, int j) { return static_cast<std::size_t>(j) * kN + i; }

// One input frame (value kValue, a hit at (3, 3)) and its regridded frame;
// the input is shifted by `shift` pixels along x against the regridded grid.
struct FrameSet {
  // Input column = regridded column + shift. With 0.5, regridded column 2 sits between input
  // columns 2 and 3, so a hit in input column 3 covers half of regridded columns 2 and 3.
  double shift = 0.0;
  // Cases that assign this list replace the default INT_MTHD card, while cases that push onto it
  // keep method 1.
  std::vector<std::string> regridded_cards = {fits_card("INT_MTHD", 1)};
  // A width other than kN makes the coverage map disagree with the regridded frame, which the size
  // check has to refuse.
  long coverage_nx = kN;
  long gain_nx = 0;                 // a gain image of this width (0: none)
  int regridded_bitpix = -32;       // 16: an unsigned 16-bit regridded frame of kValue
  bool reject = true;               // the hit carries the rejection bit
  std::vector<int> rejected_blank;  // further input pixels (x on row 3) blank and rejected
  float value = kValue;             // the input's and regridded frame's value off the hit
  int hit_x = 3;                    // the hit's column (row 3)
  std::vector<std::pair<std::size_t, float>> regridded_values;  // set after the rest
  bool uncertainties = false;  // uncertainty images of 1 (u<image>, u<regridded>)
  bool nan_unc_hit = false;    // the hit's input uncertainty blank
};

void write_files(const TempDir& d, const FrameSet& s, const std::string& image,
                 const std::string& regridded_name, const std::string& coverage,
                 const std::string& rmask) {
  FrameDescription input;
  input.nx = input.ny = kN;
  // The unshifted reference pixel is the frame's centre, (8 + 1) / 2 = 4.5 in FITS coordinates.
  // Raising it by shift moves the same sky position to a larger input column.
  input.crpix1 = (kN + 1) / 2.0 + s.shift;
  std::vector<float> pixels(kN * kN, s.value), mask(kN * kN, 0.0f);
  pixels[at(s.hit_x, 3)] = kHit;
  // The hit is in the pixel values whether or not it is rejected; with reject off, just the mask
  // bit is missing.
  mask[at(s.hit_x, 3)] = s.reject ? 1.0f : 0.0f;
  mask[at(5, 5)] = 2.0f;  // another bit: stays
  // Runs after the hit is set, so naming the hit's own column here would blank the hit as well.
  for (int i : s.rejected_blank) {
    pixels[at(i, 3)] = NAN;
    mask[at(i, 3)] = 1.0f;
  }
  write_float_image(d.file(image), input, pixels);
  write_float_image(d.file(rmask), input, mask);
  FrameDescription out =
      skyweave::synth::regridded_frame(skyweave::synth::grf_grid(kN, kN), 0, 0, kN, kN);
  for (const std::string& c : s.regridded_cards) out.extra_cards.push_back(c);
  // The integer frame is uniform: it has no hit, and value and regridded_values do not reach it.
  // It is built from a copy so that out, reused below for the uncertainty and coverage images,
  // stays floating point.
  if (s.regridded_bitpix == 16) {
    FrameDescription integer = out;
    integer.bitpix = 16;
    integer.unsigned16 = true;
    integer.background = kValue;
    skyweave::synth::write_frame(d.file(regridded_name), integer);
  } else {
    std::vector<float> regridded(kN * kN, s.value);
    regridded[at(s.hit_x, 3)] = kHit;
    // Applied last so that a case can overwrite the hit's pixel too, as the half-shifted drizzle
    // case does.
    for (const auto& [k, v] : s.regridded_values) regridded[k] = v;
    write_float_image(d.file(regridded_name), out, regridded);
  }
  if (s.uncertainties) {
    std::vector<float> unc(kN * kN, 1.0f);
    // Blanks the input uncertainty alone; the regridded uncertainty written below stays 1 at the
    // hit.
    if (s.nan_unc_hit) unc[at(s.hit_x, 3)] = NAN;
    // The "u" prefix has to agree with the names ua.fits and ura.fits that write_set puts in its
    // lists.
    write_float_image(d.file("u" + image), input, unc);
    write_float_image(d.file("u" + regridded_name), out, std::vector<float>(kN * kN, 1.0f));
  }
  if (s.gain_nx > 0) {
    FrameDescription gain = input;
    gain.nx = s.gain_nx;
    write_float_image(d.file("gain.fits"), gain, std::vector<float>(s.gain_nx * kN, 1.0f));
  }
  // Copies the regridded frame's description, so the two agree in everything but, when a case asks
  // for it, the width. Coverage is 1 throughout, which makes a repaired coverage read directly as
  // the share that is left.
  FrameDescription cov = out;
  cov.nx = s.coverage_nx;
  write_float_image(d.file(coverage), cov, std::vector<float>(s.coverage_nx * kN, 1.0f));
}

// The two uncertainty lists are written even when the images they name are not. They come into
// play when a case passes -ud and -ui, which run does not do by itself.
void write_set(const TempDir& d, const FrameSet& s) {
  write_files(d, s, "a.fits", "ra.fits", "ca.fits", "ma.fits");
  write_list_file(d.file("images.lst"), {"a.fits"});
  write_list_file(d.file("regrid.lst"), {"ra.fits"});
  write_list_file(d.file("cov.lst"), {"ca.fits"});
  write_list_file(d.file("rmask.lst"), {"ma.fits"});
  write_list_file(d.file("uncs.lst"), {"ua.fits"});
  write_list_file(d.file("runcs.lst"), {"ura.fits"});
}

// With -rm 1 the hit's mask value 1 means rejected, while the value 2 at (5, 5) does not. The
// arguments in extra go after the common ones.
ProgramResult run(const TempDir& d, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"-id",     "images.lst", "-ii",       "regrid.lst", "-ci",
                                   "cov.lst", "-ri",        "rmask.lst", "-rm",        "1"};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_program("tessback", args, d.path(), 20);
}

// A nonzero code packs two numbers: the function in the upper 16 bits and the message in the lower
// 16. For 0x13001A the output must hold function 0x0013 and message 0x001a, in lower case as %04x
// prints them, and the program must exit with 64.
void expect_code(const ProgramResult& r, int code) {
  if (code == 0) {
    EXPECT_EQ(r.exit_status, 0) << r.output;
    return;
  }
  EXPECT_EQ(r.exit_status, 64) << r.output;
  char msg[64], fn[64];
  std::snprintf(msg, sizeof msg, "Error Message      0x%04x", code & 0xFFFF);
  std::snprintf(fn, sizeof fn, "Error in Function  0x%04x", (code >> 16) & 0xFFFF);
  EXPECT_NE(r.output.find(msg), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(fn), std::string::npos) << r.output;
}

TEST(TessbackRepair, UntouchedFrameIsWrittenAsItsInputs) {
  TempDir d;
  FrameSet s;
  s.reject = false;
  write_set(d, s);
  expect_code(run(d), 0);
  const auto image = read_fits_image(d.file("reinterp_a.fits"));
  const auto regridded = read_fits_image(d.file("ra.fits"));
  // Compares whole vectors exactly. This works because the fixture has no blank pixel here; a NaN
  // would differ from itself and fail the comparison.
  EXPECT_EQ(image.pixels, regridded.pixels);
  EXPECT_EQ(read_fits_image(d.file("reinterp_a_covg.fits")).pixels,
            read_fits_image(d.file("ca.fits")).pixels);
}

TEST(TessbackRepair, RejectedHitLeavesOnlyThePixelsItTouched) {
  struct Case {
    const char* what;
    double shift;
    std::vector<int> blank;
    std::vector<int> columns;  // regridded columns of row 3 that change
    double value, coverage;    // their repaired values (NaN value: blank)
  };
  // In the half-pixel case the regridded frame stores 2 in column 2 and 1000 in column 3, yet both
  // are expected to become 2 with coverage 0.5, so the result has to come from the valid input
  // half and not from the stored value. In the last case input columns 2 and 4 are rejected but
  // already blank. Regridded columns 1 and 4 overlap them and are still expected unchanged,
  // because a blank pixel had contributed nothing.
  const Case cases[] = {
      {"same grid: the pixel under the hit is left without input", 0.0, {}, {3}, NAN, 0.0},
      {"half a pixel off: each half-covered pixel keeps the valid half",
       0.5,
       {},
       {2, 3},
       kValue,
       0.5},
      {"half off, the other halves blank and rejected", 0.5, {2, 4}, {2, 3}, NAN, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    FrameSet s;
    s.shift = c.shift;
    s.rejected_blank = c.blank;
    write_set(d, s);
    expect_code(run(d), 0);
    const auto image = read_fits_image(d.file("reinterp_a.fits"));
    const auto cov = read_fits_image(d.file("reinterp_a_covg.fits"));
    const auto regridded = read_fits_image(d.file("ra.fits"));
    for (int j = 0; j < kN; ++j) {
      for (int i = 0; i < kN; ++i) {
        const std::size_t k = at(i, j);
        const bool changed =
            j == 3 && std::find(c.columns.begin(), c.columns.end(), i) != c.columns.end();
        if (!changed) {
          // Exact equality on purpose: a pixel outside the listed columns has to be passed
          // through, not recomputed to nearly the same value.
          EXPECT_EQ(image.pixels[k], regridded.pixels[k]) << i << " " << j;
          EXPECT_EQ(cov.pixels[k], 1.0) << i << " " << j;
          continue;
        }
        if (std::isnan(c.value)) {
          EXPECT_TRUE(std::isnan(image.pixels[k])) << i;
        } else {
          EXPECT_NEAR(image.pixels[k], c.value, 1e-5) << i;
        }
        EXPECT_NEAR(cov.pixels[k], c.coverage, 1e-6) << i;
      }
    }
  }
}

// Drizzled and cubic-convolved frames, by hand on frames that share (or
// shift against) the regridded grid.
TEST(TessbackRepair, DrizzleAndCubicCases) {
  // Keys' kernel with ALPHA -0.5 at 1.7 pixels.
  const double a = -0.5, s17 = 1.7;
  // The branch of the kernel for distances between 1 and 2. Here it gives -2.4565 + 7.225 - 6.8 +
  // 2 = -0.0315, so dropping this sample raises the coverage to 1 - k17 = 1.0315, above 1.
  const double k17 = a * s17 * s17 * s17 - 5 * a * s17 * s17 + 8 * a * s17 - 4 * a;
  struct Case {
    const char* what;
    FrameSet set;
    std::vector<std::string> extra;
    int i, j;           // the regridded pixel looked at
    double image, cov;  // NaN image: blank
  };
  auto drizzle = [](double shift) {
    FrameSet f;
    f.shift = shift;
    // Replaces the default cards, so the frame declares method 2 and not method 1 as well.
    f.regridded_cards = {fits_card("INT_MTHD", 2), fits_card("DRIZ_FAC", 1.0)};
    return f;
  };
  auto cubic = [](double shift, int max_bad) {
    FrameSet f;
    f.shift = shift;
    f.regridded_cards = {fits_card("INT_MTHD", 4), fits_card("ALPHA", -0.5),
                         fits_card("MAXBADPX", max_bad)};
    return f;
  };
  std::vector<Case> cases;
  // On the same grid regridded pixel (3, 3) is fed by the hit alone, so removing it leaves
  // coverage 0 and no value.
  cases.push_back({"drizzle: all the weight was rejected", drizzle(0.0), {}, 3, 3, NAN, 0.0});
  {
    // Half a pixel off with DRIZ_FAC 1: pixel (2, 3) was half valid input,
    // half hit, as a drizzle of it gives.
    FrameSet f = drizzle(0.5);
    // The default fixture values would not match a real drizzle here, and this repair works from
    // the stored value: (2 + 1000) / 2 = 501 at coverage 1, less 1000 * 0.5, leaves 1, and 1 over
    // the remaining coverage 0.5 is 2.
    f.regridded_values = {{at(2, 3), (kValue + kHit) / 2}, {at(3, 3), (kValue + kHit) / 2}};
    cases.push_back({"drizzle: DRIZ_FAC 1 takes out the pixel itself", f, {}, 2, 3, kValue, 0.5});
  }
  {
    FrameSet f = drizzle(0.0);
    // Differs from the first drizzle case in the uncertainties alone: there the same rejected hit
    // is taken out, here it is expected to keep 1000 and coverage 1. The case has to pass -ud and
    // -ui for the blank uncertainty to be read.
    f.uncertainties = f.nan_unc_hit = true;
    cases.push_back({"drizzle: a hit with a blank uncertainty stays",
                     f,
                     {"-ud", "uncs.lst", "-ui", "runcs.lst"},
                     3,
                     3,
                     kHit,
                     1.0});
  }
  // MAXBADPX is 5, so the count of bad samples would allow a result; a rejected sample among the
  // four nearest blanks the pixel whatever the limit.
  cases.push_back({"cubic: a rejected nearest sample", cubic(0.0, 5), {}, 3, 3, NAN, 0.0});
  // Regridded column 1 falls at input column 1.3, so the hit in column 3 is 1.7 away and counts as
  // an outer sample. One outer rejection exceeds a limit of 0 and the pixel is blanked.
  cases.push_back(
      {"cubic: a rejected outer sample, MAXBADPX 0", cubic(0.3, 0), {}, 1, 3, NAN, 0.0});
  // The same geometry with one bad sample allowed: the kernel runs without the hit, and dividing
  // by the remaining weight 1.0315 brings the value back to 2.
  cases.push_back(
      {"cubic: a rejected outer sample, MAXBADPX 1", cubic(0.3, 1), {}, 1, 3, kValue, 1.0 - k17});
  {
    // On a pixel centre the row ends at the third column: the rejected
    // pixel behind it is no sample, and the regridded value stays.
    FrameSet f = cubic(0.0, 0);
    // For a point on the centre of column 3 the columns are tried in the order 3, 4, 5, 2. Column
    // 5 is exactly 2 away and ends the row before column 2, where the hit now is, gets its turn.
    // The stored 7 is a marker: a recomputed pixel would be 2 or blank.
    f.hit_x = 2;
    f.regridded_values = {{at(3, 3), 7.0f}};
    cases.push_back(
        {"cubic: the fourth column of a centred point is not visited", f, {}, 3, 3, 7.0, 1.0});
  }
  {
    FrameSet f = cubic(0.0, 0);
    // Pixel (6, 6) lies 3 pixels from the hit on both axes, outside the 2.25 within which a pixel
    // becomes a candidate, so it is not scanned at all. The neighbour (5, 5) has a mask bit, but
    // not the rejected one.
    f.regridded_values = {{at(6, 6), 7.0f}};
    cases.push_back({"cubic: no rejected sample keeps the regridded value", f, {}, 6, 6, 7.0, 1.0});
  }
  {
    FrameSet f = cubic(0.3, 1);
    f.value = -2.0f;
    // The stored 50 must give way to the recomputed -2, which shows that the sign of the new value
    // plays no part in accepting it.
    f.regridded_values = {{at(1, 3), 50.0f}};  // the hit's share in the regridded frame
    cases.push_back({"cubic: a negative recomputed value is taken", f, {}, 1, 3, -2.0, 1.0 - k17});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case, so that an output left by one case cannot satisfy the next.
    TempDir d;
    write_set(d, c.set);
    expect_code(run(d, c.extra), 0);
    const auto image = read_fits_image(d.file("reinterp_a.fits"));
    const auto cov = read_fits_image(d.file("reinterp_a_covg.fits"));
    // NaN compares unequal to everything, so a blank expectation needs its own test.
    if (std::isnan(c.image)) {
      EXPECT_TRUE(std::isnan(image.pixels[at(c.i, c.j)])) << image.pixels[at(c.i, c.j)];
    } else {
      EXPECT_NEAR(image.pixels[at(c.i, c.j)], c.image, 1e-5);
    }
    EXPECT_NEAR(cov.pixels[at(c.i, c.j)], c.cov, 1e-6);
  }
}

TEST(TessbackRepair, RegriddedFrameKeywordsDecideWhetherItCanBeRepaired) {
  struct Case {
    const char* what;
    std::vector<std::string> cards;
    int code;
  };
  // Two refusals are told apart by the message half of the code: 0x1A where a keyword has a value
  // that is not supported, 0x06 where a needed keyword is absent. Two cases are meant to succeed:
  // FINERES 0 is accepted where 2 is not, and REST_RA without its partner does not stop the run.
  const Case cases[] = {
      {"FLUXCONS 0", {fits_card("FLUXCONS", 0), fits_card("INT_MTHD", 1)}, 0x13001A},
      {"method 3", {fits_card("INT_MTHD", 3)}, 0x13001A},
      {"method 5", {fits_card("INT_MTHD", 5)}, 0x13001A},
      {"method 6", {fits_card("INT_MTHD", 6)}, 0x13001A},
      {"FINERES 2", {fits_card("INT_MTHD", 1), fits_card("FINERES", 2)}, 0x13001A},
      {"FINERES 0", {fits_card("INT_MTHD", 1), fits_card("FINERES", 0)}, 0},
      {"method 4 without MAXBADPX", {fits_card("INT_MTHD", 4), fits_card("ALPHA", -0.5)}, 0x130006},
      {"method 2 without DRIZ_FAC", {fits_card("INT_MTHD", 2)}, 0x130006},
      {"no INT_MTHD", {}, 0x130006},
      {"REST_RA without REST_DEC", {fits_card("INT_MTHD", 1), fits_card("REST_RA", 150.0)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    FrameSet s;
    s.regridded_cards = c.cards;
    write_set(d, s);
    const ProgramResult r = run(d);
    expect_code(r, c.code);
    // A refusal must come before the image is written, so the output exists exactly when the code
    // is 0.
    EXPECT_EQ(std::filesystem::exists(d.file("reinterp_a.fits")), c.code == 0);
  }
}

TEST(TessbackRepair, RefinedWithoutRefinedKeywordsUsesTheHeadersPointing) {
  TempDir d;
  FrameSet s;
  write_set(d, s);
  // REFINED is 0 in the fixture's regridded frame; make it 1.
  s.regridded_cards.push_back(fits_card("REFINED", 1));
  FrameDescription out =
      skyweave::synth::regridded_frame(skyweave::synth::grf_grid(kN, kN), 0, 0, kN, kN);
  // The fixture's own REFINED card has to go before the new one is added, or the header would
  // carry the keyword twice with different values.
  out.omit_keywords = {"REFINED"};
  for (const std::string& c : s.regridded_cards) out.extra_cards.push_back(c);
  std::vector<float> regridded(kN * kN, kValue);
  regridded[at(3, 3)] = kHit;
  // Replaces the ra.fits that write_set wrote; the lists and other images stay in use. The run
  // needs to succeed, and its pixels are not examined.
  write_float_image(d.file("ra.fits"), out, regridded);
  expect_code(run(d), 0);
}

TEST(TessbackRepair, InputOfAnotherSizeWritesNothing) {
  struct Case {
    const char* what;
    long coverage_nx, gain_nx;
    std::string line;
  };
  // One column too many for the coverage map and one too few for the gain image, each with the
  // other input left in order, so the message shows which check fired.
  const Case cases[] = {
      {"a coverage map", kN + 1, 0,
       "read_data: ca.fits differs in size from the interpolated image\n"},
      {"a gain image", kN, kN - 1, "Unmatched size of Gain Correction and BCD images\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    FrameSet s;
    s.coverage_nx = c.coverage_nx;
    s.gain_nx = c.gain_nx;
    write_set(d, s);
    // Taken after the fixture is written and before the run, so that whatever the failed run adds
    // or alters shows up in the comparison.
    const auto before = skyweave::testing::folder_files(d.path());
    // Asks for an output list on purpose: a failed run must not leave one behind either.
    std::vector<std::string> extra = {"-l", "out.lst"};
    if (c.gain_nx > 0) extra.insert(extra.end(), {"-g", "gain.fits"});
    const ProgramResult r = run(d, extra);
    expect_code(r, 0x14001C);
    EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
    // No image, no output list naming none, no temporary; inputs unchanged.
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(d.path()));
  }
}

TEST(TessbackRepair, IntegerRegriddedFrameGivesFloatOutputs) {
  TempDir d;
  FrameSet s;
  s.regridded_bitpix = 16;
  write_set(d, s);
  const ProgramResult r = run(d);
  expect_code(r, 0);
  EXPECT_NE(r.output.find("Warning: Bitpix = 16, Input Fits data is not floating point\n"),
            std::string::npos)
      << r.output;
  const auto image = read_fits_image(d.file("reinterp_a.fits"));
  EXPECT_EQ(image.bitpix, -32);
  for (const char* key : {"BZERO", "BSCALE", "BLANK", "NAXIS3"}) {
    EXPECT_FALSE(find_card(image.cards, key).has_value()) << key;
  }
  // The scaled integers come out as their values; the pixel under the
  // rejected hit is left without input.
  for (int j = 0; j < kN; ++j) {
    for (int i = 0; i < kN; ++i) {
      // The integer regridded frame has no hit, so the blank here comes from the rejected pixel of
      // the input image.
      if (i == 3 && j == 3) {
        EXPECT_TRUE(std::isnan(image.pixels[at(i, j)]));
      } else {
        EXPECT_EQ(image.pixels[at(i, j)], kValue) << i << " " << j;
      }
    }
  }
}

TEST(TessbackRepair, GainCorrectionWithoutAGainImageOnlyWarns) {
  struct Case {
    const char* what;
    bool gaincorr, gain;
    const char* warning;
  };
  const Case cases[] = {
      {"GAINCORR, no gain image", true, false,
       "Warning: ra.fits was regridded with gain correction but no gain image is named\n"},
      {"a gain image, no GAINCORR", false, true,
       "Warning: ra.fits was regridded without gain correction but a gain image is named\n"},
      {"both", true, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    FrameSet s;
    if (c.gaincorr) s.regridded_cards.push_back(fits_card("GAINCORR", 1));
    if (c.gain) s.gain_nx = kN;
    write_set(d, s);
    const ProgramResult r = c.gain ? run(d, {"-g", "gain.fits"}) : run(d);
    expect_code(r, 0);
    // "regridded with" also begins "regridded without", so this one search covers both warnings.
    // Its absence has to coincide with the case that expects none.
    EXPECT_EQ(r.output.find("regridded with") == std::string::npos, c.warning == nullptr)
        << r.output;
    if (c.warning != nullptr) {
      EXPECT_NE(r.output.find(c.warning), std::string::npos) << r.output;
    }
    EXPECT_TRUE(std::filesystem::exists(d.file("reinterp_a.fits")));
  }
}

// A write that fails (a file-size limit standing in for a full disk) leaves
// the older output as it was and no temporary file.
TEST(TessbackRepair, FailedWriteKeepsTheOlderOutput) {
  TempDir d;
  write_set(d, FrameSet{});
  write_text_file(d.file("reinterp_a.fits"), "older output\n");
  skyweave::testing::ProgramLimits limits;
  // A FITS file is made of 2880-byte blocks. The 8 * 8 * 4 = 256 data bytes are padded to one
  // block, so with its header the image needs at least 5760 bytes and cannot fit.
  limits.file_size = 4000;  // less than one header and one data block
  const auto r = skyweave::testing::run_program_limited(
      "tessback",
      {"-id", "images.lst", "-ii", "regrid.lst", "-ci", "cov.lst", "-ri", "rmask.lst", "-rm", "1"},
      d.path(), limits);
  expect_code(r, 0x1F0002);
  EXPECT_NE(r.output.find("Output: Error in writing data for"), std::string::npos) << r.output;
  std::ifstream older(d.file("reinterp_a.fits"));
  std::string line;
  std::getline(older, line);
  EXPECT_EQ(line, "older output");
  for (const auto& e : std::filesystem::directory_iterator(d.path())) {
    const std::string name = e.path().filename().string();
    // rfind with position 0 tests for a prefix. Besides the older image no name may start with
    // "reinterp", which rules out a coverage map as well as a leftover temporary.
    EXPECT_TRUE(name == "reinterp_a.fits" || name.rfind("reinterp", 0) != 0) << name;
  }
}

// A second run over the first run's repaired frames and output list
// succeeds and leaves every file as the first run wrote it (but for the
// cards that hold the time of the run).
TEST(TessbackRepair, RerunOverItsOwnOutputsAndListWritesTheSameFiles) {
  TempDir d;
  write_set(d, FrameSet{});
  const auto fixture = skyweave::testing::folder_files(d.path());
  expect_code(run(d, {"-o", "fix", "-l", "out.lst"}), 0);
  const auto before = skyweave::testing::folder_files(d.path());
  EXPECT_EQ(skyweave::testing::new_names(fixture, before),
            (std::vector<std::string>{"fix_a.fits", "fix_a_covg.fits", "out.lst"}));
  // Uses the same prefix and list name, so the outputs must be replaced; a list that was appended
  // to would hold the name twice and fail the comparison.
  expect_code(run(d, {"-o", "fix", "-l", "out.lst"}), 0);
  skyweave::testing::expect_folder_kept(
      skyweave::testing::without_run_times(before),
      skyweave::testing::without_run_times(skyweave::testing::folder_files(d.path())));
}

TEST(TessbackRepair, OutputsCarryTheRegriddedHeaderAndAreListed) {
  TempDir d;
  write_set(d, FrameSet{});
  // The prefix given to -o contains a folder, which is made before the run. The names then come
  // out as prefix, underscore and input name: out/fix_a.fits.
  std::filesystem::create_directory(d.file("out"));
  expect_code(run(d, {"-o", "out/fix", "-l", "out.lst"}), 0);
  const auto image = read_fits_image(d.file("out/fix_a.fits"));
  const auto cov = read_fits_image(d.file("out/fix_a_covg.fits"));
  EXPECT_EQ(image.bitpix, -32);
  EXPECT_TRUE(find_card(image.cards, "INT_MTHD").has_value());
  EXPECT_TRUE(find_card(image.cards, "TWRPOFFX").has_value());
  auto has = [](const std::vector<std::string>& cards, const std::string& text) {
    for (const std::string& c : cards) {
      if (c.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(image.cards, "COMMENT TESSBACK Module Version 3.3 image created"));
  EXPECT_TRUE(has(cov.cards, "COMMENT TESSBACK Module Version 3.3 Coverage image created"));
  // The "?" stands for a missing card, so this requires BUNIT to be present in the coverage map
  // with an empty value, while the image below must not mention it at all.
  EXPECT_EQ(skyweave::synth::keyword_string(cov.cards, "BUNIT").value_or("?"), "");
  EXPECT_TRUE(has(cov.cards, "Pixel Area"));
  EXPECT_FALSE(has(image.cards, "BUNIT"));
  std::ifstream list(d.file("out.lst"));
  std::string line;
  std::getline(list, line);
  EXPECT_EQ(line, "out/fix_a.fits");
  // A second run replaces the first's files; an empty suffix writes no map.
  std::filesystem::remove(d.file("out/fix_a_covg.fits"));
  // The first run's map was removed just before, so if one is found afterwards this run must have
  // written it.
  expect_code(run(d, {"-o", "out/fix", "-co", ""}), 0);
  EXPECT_FALSE(std::filesystem::exists(d.file("out/fix_a_covg.fits")));
}

TEST(TessbackRepair, SecondFrameTakesTheSinglePmaskAndItsOwnNames) {
  TempDir d;
  FrameSet half;
  half.shift = 0.5;
  write_files(d, half, "a.fits", "ra.fits", "ca.fits", "ma.fits");
  write_files(d, half, "b", "rb.fits", "cb.fits", "mb.fits");
  FrameDescription plane;
  plane.nx = plane.ny = kN;
  std::vector<float> pmask(kN * kN, 0.0f);
  // With the shift of 0.5, regridded column 3 draws on input columns 3 and 4. The rejection
  // removes the first and this fatal bit the second, while column 2 still has its valid half from
  // input column 2.
  pmask[at(4, 3)] = 4.0f;
  write_float_image(d.file("pmask.fits"), plane, pmask);
  write_list_file(d.file("images.lst"), {"a.fits", "b"});
  write_list_file(d.file("regrid.lst"), {"ra.fits", "rb.fits"});
  write_list_file(d.file("cov.lst"), {"ca.fits", "cb.fits"});
  write_list_file(d.file("rmask.lst"), {"ma.fits", "mb.fits"});
  // One -p image serves both frames; the second must blank the same pixel as the first.
  expect_code(run(d, {"-p", "pmask.fits", "-fp", "4"}), 0);
  // In both frames the regridded pixel (3, 3) lies half on the rejected hit
  // and half on the input pixel that the fatal bit blanks: nothing is left.
  for (const char* name : {"reinterp_a.fits", "reinterp_b"}) {
    SCOPED_TRACE(name);
    const auto image = read_fits_image(d.file(name));
    EXPECT_NEAR(image.pixels[at(2, 3)], kValue, 1e-5);
    EXPECT_TRUE(std::isnan(image.pixels[at(3, 3)]));
  }
  EXPECT_TRUE(std::filesystem::exists(d.file("reinterp_a_covg.fits")));
  // A base name without "." gets no coverage map, and never a's.
  std::size_t maps = 0;
  for (const auto& e : std::filesystem::directory_iterator(d.path())) {
    // Adds 1 for each name containing "covg". No fixture file has that in its name, so the total
    // counts maps written by the run.
    maps += e.path().filename().string().find("covg") != std::string::npos;
  }
  EXPECT_EQ(maps, 1u);
}

TEST(TessbackRepair, OutputNameOverItsSlotStopsBeforeAnythingIsWritten) {
  TempDir d;
  write_set(d, FrameSet{});
  // With "_a.fits" added the output name is 250 + 7 = 257 characters long.
  const std::string prefix(250, 'p');
  const ProgramResult r = run(d, {"-o", prefix});
  expect_code(r, 0x1F0011);
  EXPECT_NE(r.output.find("Output: Error in creating !" + prefix), std::string::npos);
  for (const auto& e : std::filesystem::directory_iterator(d.path())) {
    EXPECT_NE(e.path().filename().string().rfind("ppp", 0), 0u) << e.path();
  }
}

}  // namespace
