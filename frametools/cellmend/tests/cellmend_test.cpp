// cellmend as a program: a bad pixel beside a pixel that a numbered mask
// rejects, replaced from the rings the test derives on an integer plane;
// the copied header and the echo; the output read back by astropy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "frametools/common/tests/frame_checks.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "tests/support/python_check.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::FitsImageData;
using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

ProgramResult run(const TempDir& d, const std::vector<std::string>& args) {
  return frametools::testing::run_tool("cellmend", d.path(), args);
}

double plane(int x, int y) { return 3.0 + 2.0 * x + 5.0 * y; }

// A 48 x 40 integer plane with extra header cards and a NaN pixel; bad
// pixels at (20, 20), (30, 10) and (40, 30) (bit 1 of the bad mask, with
// bit 4 set elsewhere as a bit the mask value leaves out); the numbered
// mask rejects (21, 20), beside the first.
struct Fixture {
  TempDir d;
  FrameDescription frame;
  std::vector<float> px;
  Fixture() {
    frame.nx = 48;
    frame.ny = 40;
    frame.extra_cards = {skyweave::synth::fits_card("EXPTIME", 12.5, "seconds"),
                         skyweave::synth::fits_card("OBSERVER", "somebody")};
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 48; ++x) px.push_back(static_cast<float>(plane(x, y)));
    }
    px[5 * 48 + 5] = std::numeric_limits<float>::quiet_NaN();
    skyweave::synth::write_float_image(d.file("f.fits"), frame, px);
    skyweave::synth::write_mask(d.file("bad.fits"), frame,
                                {{20, 20, 1}, {30, 10, 3}, {40, 30, 1}, {12, 12, 4}});
    skyweave::synth::write_mask(d.file("rej.fits"), frame, {{21, 20, 2}});
  }
  std::vector<std::string> args(const std::string& mode) const {
    return {"-i",     "f.fits", "-im", "bad.fits", "-bv",  "1", "-of",      "out.fits",
            "-nmask", "1",      "-m1", "rej.fits", "-mv1", "2", "-repmode", mode};
  }
};

TEST(CellmendRun, ReplacesFromTheRingsAndKeepsTheHeader) {
  Fixture f;
  const ProgramResult r = run(f.d, f.args("mean_replacement"));
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const FitsImageData out = skyweave::synth::read_fits_image(f.d.file("out.fits"));
  ASSERT_EQ(out.pixels.size(), f.px.size());
  // (20, 20): ring 1 holds 7 usable pixels, so ring 2 ends the search with
  // the 24 of radius 2 but the rejected one: their sum is 24 p - (p + 2).
  const double p = plane(20, 20);
  EXPECT_EQ(out.pixels[20 * 48 + 20], static_cast<float>(23 * p - 2) / 23.0f);
  EXPECT_EQ(out.pixels[10 * 48 + 30], plane(30, 10));
  EXPECT_EQ(out.pixels[30 * 48 + 40], plane(40, 30));
  EXPECT_TRUE(std::isnan(out.pixels[20 * 48 + 21]));  // rejected: copied as NaN
  EXPECT_TRUE(std::isnan(out.pixels[5 * 48 + 5]));
  for (int i = 0; i < 48 * 40; ++i) {
    if (i != 20 * 48 + 20 && i != 20 * 48 + 21 && i != 10 * 48 + 30 && i != 30 * 48 + 40 &&
        i != 5 * 48 + 5) {
      ASSERT_EQ(out.pixels[i], f.px[i]) << i;
    }
  }
  EXPECT_EQ(out.bitpix, -32);
  const std::vector<std::string> in = skyweave::synth::read_fits_cards(f.d.file("f.fits"));
  frametools::testing::expect_cards_copied(
      out.cards, in, {"EXPTIME", "OBSERVER", "CRVAL1", "CRVAL2", "CD1_1", "CTYPE1"});
  EXPECT_EQ(skyweave::synth::keyword_string(out.cards, "CJZPROC").value_or(""), "cellmend");
  EXPECT_EQ(skyweave::synth::keyword_double(out.cards, "CJWVERSN").value_or(0), 1.2);
  const std::vector<std::string> echo = frametools::testing::tool_keys(out.cards, "CJZPROC", "CJZ");
  const std::vector<std::string> want = {"CJZPROC",  "CJZINFIL", "CJZOMASK",
                                         "CJZONFIL", "CJZMINPX", "CJZREPLC"};
  EXPECT_EQ(echo, want);
  EXPECT_EQ(skyweave::synth::keyword_double(out.cards, "CJZMINPX").value_or(0), 8);
  EXPECT_EQ(skyweave::synth::keyword_string(out.cards, "CJZREPLC").value_or(""),
            "mean_replacement");
  frametools::testing::expect_fitsverify(f.d.file("out.fits"));
  const ProgramResult py = skyweave::testing::run_python(
      skyweave::testing::source_dir() + "/frametools/cellmend/tests/cellmend_readback.py",
      {f.d.file("out.fits")});
  if (py.exit_status == skyweave::testing::kPythonModuleMissing) GTEST_SKIP() << "no astropy";
  double sum = 0;
  for (double v2 : out.pixels) sum += std::isnan(v2) ? 0.0 : v2;
  char line[96];
  std::snprintf(line, sizeof line, "-32 48 40 2 %.9g\n", sum);
  EXPECT_EQ(py.output, line);
}

// Random mode takes the N-th usable pixel in the ring order and draws
// nothing: two runs write the same pixels.
TEST(CellmendRun, RandomModeIsTheNthPixelAndReproducible) {
  Fixture f;
  ASSERT_EQ(run(f.d, f.args("random_replacement")).exit_status, 0);
  const FitsImageData first = skyweave::synth::read_fits_image(f.d.file("out.fits"));
  ASSERT_EQ(run(f.d, f.args("random_replacement")).exit_status, 0);
  const FitsImageData second = skyweave::synth::read_fits_image(f.d.file("out.fits"));
  ASSERT_EQ(first.pixels.size(), second.pixels.size());
  for (size_t i = 0; i < first.pixels.size(); ++i) {
    ASSERT_TRUE(first.pixels[i] == second.pixels[i] ||
                (std::isnan(first.pixels[i]) && std::isnan(second.pixels[i])))
        << i;
  }
  // Ring 1 of (30, 10): left column (3), right column (3), bottom row (1),
  // top row: the 8th is (30, 11).
  EXPECT_EQ(first.pixels[10 * 48 + 30], plane(30, 11));
  // (20, 20): ring 1 has 7 (the right column's middle is rejected): the 8th
  // is ring 2's first, (18, 18).
  EXPECT_EQ(first.pixels[20 * 48 + 20], plane(18, 18));
}

}  // namespace
