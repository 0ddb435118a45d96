// tesscarve's cut end to end: values against an independent prediction
// (table SIP, frame WCS and large-image WCS through libwcs), frames off and
// half off the image, the flux of a compact source, and the headers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reproject/tesscarve/tests/tesscarve_fixture.h"
#include "synth/fits_readback.h"
#include "tests/support/tables/tarn_readback.h"

using namespace tesscarve_test;
using skyweave::synth::find_card;
using skyweave::synth::keyword_double;
using skyweave::synth::keyword_string;
using skyweave::synth::read_fits_image;
using skyweave::synth::SipModel;

namespace {

// Two frames inside the large image at different angles, one far off it and one across its edge.
// Later rows are copies of the first with some values changed, so they share its size and
// reference pixel, and one set of SIP terms suits them all. The tests refer to them by position, 0
// to 3.
std::vector<FrameRow> cut_rows() {
  FrameRow turned;
  turned.crval1 = 150.0012345678;
  turned.crval2 = 2.0009876543;
  turned.crota2 = 30.0;
  FrameRow odd = turned;
  odd.image_id = 2;
  odd.crval1 = 149.9991234567;
  odd.crval2 = 1.9993456789;
  odd.crota2 = -12.345678;
  FrameRow off = turned;
  off.image_id = 3;
  // One degree from the image, which is a few arcminutes wide, so no pixel can touch it.
  off.crval1 = 151.0;
  FrameRow half = turned;
  half.image_id = 4;
  // Moves the centre 100 arcsec on the sky, half the image's width of 200 one-arcsecond pixels,
  // which puts the frame across the edge. Dividing by the cosine of the declination turns the
  // distance on the sky into a step in RA.
  half.crval1 = 150.0 + 100.0 / 3600.0 / std::cos(2.0 * M_PI / 180.0);
  half.crota2 = 0.0;
  return {turned, odd, off, half};
}

SipModel table_sip(const FrameRow& row) {
  SipModel sip;
  sip.a.order = 2;
  sip.a.c[2][0] = 2.0e-4;
  sip.a.c[0][2] = -1.0e-4;
  sip.b.order = 2;
  sip.b.c[1][1] = 1.5e-4;
  sip.crpix1 = row.crpix1;
  sip.crpix2 = row.crpix2;
  return sip;
}

// One run's folder, inputs and result together. The folder belongs to the struct, so the files
// last as long as the test holds it.
struct CutRun {
  TempDir dir;
  FrameDescription large = large_image(200, 160, 10.0);
  LinearField field;
  std::vector<FrameRow> rows = cut_rows();
  ProgramResult result;
};

// Writes the image and the table, then runs the program on them. Callers must check the exit
// status in result before they read any output file.
void run_cut(CutRun* run, bool with_sip) {
  write_image(run->dir.file("big.fits"), run->large, field_pixels(run->large, run->field));
  // Two is deliberately fewer than the four rows in the table; the first test checks that all four
  // are cut.
  std::vector<std::string> keys = {"\\int N_Images = 2"};
  if (with_sip) {
    // SIP terms are table keywords and hold for every row. Taking them from the first row is
    // enough because all rows have the same reference pixel.
    const std::vector<std::string> sip = sip_keyword_lines(table_sip(run->rows[0]));
    keys.insert(keys.end(), sip.begin(), sip.end());
  }
  skyweave::synth::write_tarn_table(run->dir, "frames.tbl", frame_table(run->rows, keys));
  run->result =
      carve(run->dir, {"-f", "frames.tbl", "-i", "big.fits", "-o", "cut", "-g", "geom.tbl"});
}

// The parameter says whether the table carries SIP terms.
class TesscarveCut : public ::testing::TestWithParam<bool> {};

TEST_P(TesscarveCut, EveryPixelIsTheFieldAtItsCentreThroughSipAndBothWcs) {
  const bool with_sip = GetParam();
  CutRun run;
  run_cut(&run, with_sip);
  ASSERT_EQ(run.result.exit_status, 0) << run.result.output;
  skyweave::WcsPtr large = skyweave::synth::frame_wcs(run.large);
  // The two frames wholly inside the image; the one off it is looked at below and the half-covered
  // one has its own test.
  for (int k : {0, 1}) {
    const FrameRow& row = run.rows[static_cast<std::size_t>(k)];
    const SipModel sip = table_sip(row);
    const auto img = read_fits_image(run.dir.file("cut_000" + std::to_string(k) + "_big.fits"));
    ASSERT_EQ(img.naxes, std::vector<long>({row.naxis1, row.naxis2}));
    int compared = 0;
    double bias = 0.0;
    for (int j = 0; j < row.naxis2; ++j) {
      for (int i = 0; i < row.naxis1; ++i) {
        const double want =
            predicted(row, with_sip ? &sip : nullptr, large.get(), run.large, run.field, i, j);
        // Skipping here cannot hide a gap, as the count after the loop must equal the full number
        // of pixels.
        if (std::isnan(want)) continue;
        const double got = img.pixels[static_cast<std::size_t>(j * row.naxis1 + i)];
        // The tolerance is relative. Frames are stored as 32-bit floats, good to about 6e-8 of the
        // value, so 2e-6 leaves room for rounding and for little else.
        ASSERT_NEAR(got, want, 2e-6 * std::fabs(want))
            << "frame " << k << " pixel " << i << "," << j;
        // Summed with its sign, so scattered errors cancel while a common shift adds up.
        bias += got - want;
        ++compared;
      }
    }
    EXPECT_EQ(compared, row.naxis1 * row.naxis2) << "frame " << k << " lies inside the image";
    // 0.02 px along the field's gradient is 1.5e-4.
    EXPECT_NEAR(bias / compared, 0.0, 5e-5) << "frame " << k << " is shifted";
  }
  // The frame off the image: all NaN, and its geometry row is there.
  const auto off = read_fits_image(run.dir.file("cut_0002_big.fits"));
  for (double v : off.pixels) ASSERT_TRUE(std::isnan(v));
  const auto geom = skyweave::testing::read_int_rows(run.dir.file("geom.tbl"), 5);
  ASSERT_EQ(geom.rows.size(), 4u) << "every data row is cut, whatever N_Images says";
  EXPECT_EQ(geom.rows[2], (std::array<int, 5>{3, 40, 30, 0, 0}));
  EXPECT_EQ(geom.texts[2], "cut_0002_big.fits");
}

// Sorts the pixels by where their centre falls on the large image. Where the prediction has a
// value it must match; where it has none, the position decides between a partial mean and NaN.
TEST_P(TesscarveCut, AFrameHalfOutsideGetsTheMeanOverItsCoveredPart) {
  const bool with_sip = GetParam();
  CutRun run;
  run_cut(&run, with_sip);
  ASSERT_EQ(run.result.exit_status, 0) << run.result.output;
  const FrameRow& row = run.rows[3];
  const SipModel sip = table_sip(row);
  skyweave::WcsPtr large = skyweave::synth::frame_wcs(run.large);
  const auto img = read_fits_image(run.dir.file("cut_0003_big.fits"));
  int inside = 0, outside = 0;
  for (int j = 0; j < row.naxis2; ++j) {
    for (int i = 0; i < row.naxis1; ++i) {
      const double got = img.pixels[static_cast<std::size_t>(j * row.naxis1 + i)];
      const double want =
          predicted(row, with_sip ? &sip : nullptr, large.get(), run.large, run.field, i, j);
      // The image's left edge is at 0.5 in these coordinates. A pixel centred at -0.5 reaches at
      // most to -0.5 + 0.85 = 0.35 and so misses the image. Between -0.5 and 0.5 either result can
      // be right, and such pixels are left unchecked.
      double lx = 0.0, ly = 0.0;
      large_position(row, with_sip ? &sip : nullptr, large.get(), i, j, &lx, &ly);
      if (!std::isnan(want)) {
        ASSERT_NEAR(got, want, 2e-6 * std::fabs(want));
        ++inside;
      } else if (lx > 0.5) {
        // Its centre on the image: partly covered, the mean over the
        // covered part.
        EXPECT_FALSE(std::isnan(got)) << i << "," << j;
      } else if (lx < -0.5) {
        // A frame pixel is at most 0.85 image pixels from corner to centre.
        EXPECT_TRUE(std::isnan(got)) << i << "," << j;
        ++outside;
      }
    }
  }
  // The frame has 40 x 30 = 1200 pixels. Asking for more than a quarter on each side makes sure
  // that it really crosses the edge and that both branches were tried.
  EXPECT_GT(inside, 300);
  EXPECT_GT(outside, 300);
}

// Bool() yields false and true, so each of the tests above runs once without SIP and once with it.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutTableSip, TesscarveCut, ::testing::Bool());

// Cuts a small source onto turned and larger pixels and compares the total, which must survive
// although each pixel changes.
TEST(TesscarveFlux, ACompactSourceKeepsItsSum) {
  TempDir dir;
  FrameDescription big = large_image(120, 120, 0.0);
  std::vector<double> pixels(120 * 120, 0.0);
  double source = 0.0;
  // The source is a Gaussian cut off to a box of 7 by 9 pixels, with zeros around it. Its centre
  // at 59.3, 59.6 lies between pixel centres, so the result does not lean on symmetry.
  for (int j = 55; j < 64; ++j) {
    for (int i = 56; i < 63; ++i) {
      const double v = std::exp(-((i - 59.3) * (i - 59.3) + (j - 59.6) * (j - 59.6)) / 4.0);
      pixels[static_cast<std::size_t>(j * 120 + i)] = v;
      source += v;
    }
  }
  write_image(dir.file("big.fits"), big, pixels);
  FrameRow row;  // 1.2" pixels turned 30 degrees, centred on the image
  row.crota2 = 30.0;
  row.crpix1 = 20.5;
  row.crpix2 = 20.5;
  row.naxis1 = row.naxis2 = 40;
  row.crval1 = 150.0;
  row.crval2 = 2.0;
  skyweave::synth::write_tarn_table(dir, "frames.tbl", frame_table({row}, {"\\int N_Images = 1"}));
  const ProgramResult r = carve(dir, {"-f", "frames.tbl", "-i", "big.fits"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto img = read_fits_image(dir.file("split_0000_big.fits"));
  // Frame pixels hold a mean and not a sum, so each counts by its area in image pixels: 1.2 x 1.2
  // = 1.44.
  const double area_ratio = std::fabs(row.cdelt1 * row.cdelt2) / (1.0 / 3600.0 / 3600.0);
  double sum = 0.0;
  for (double v : img.pixels) {
    // The frame is 48 arcsec across, its corners about 34 image pixels from the centre of an image
    // that reaches 60 each way, so every pixel is covered.
    ASSERT_FALSE(std::isnan(v));
    sum += v * area_ratio;
  }
  EXPECT_NEAR(sum, source, 1e-6 * source);
}

// Checks one frame's header with and without SIP in the table: what the row and the table gave is
// there, and what belonged to the large image is gone.
TEST(TesscarveHeaders, TheRowAndTableDescribeTheFrameAtFullPrecision) {
  for (const bool with_sip : {false, true}) {
    TempDir dir;
    FrameDescription big = large_image(80, 80, 10.0);
    // The large image has SIP of its own: none of it may reach a frame.
    skyweave::synth::set_frame_sip(big, 2, 0.3, 3);
    // A scaling card in the large image; left in the frame it would have readers add an offset to
    // pixels that are already final values.
    big.extra_cards.push_back(skyweave::synth::fits_card("BZERO", 0.0));
    write_image(dir.file("big.fits"), big, field_pixels(big, LinearField{}));
    FrameRow row;
    row.crval1 = 150.0012345678;
    row.crval2 = 2.0009876543;
    // One keyword for each way of writing: an integer, a comment that becomes a COMMENT card, and
    // a line without a type.
    std::vector<std::string> keys = {"\\int N_Images = 1", "\\char comment = from the table",
                                     "\\OBSERVER = someone"};
    if (with_sip) {
      const std::vector<std::string> sip = sip_keyword_lines(table_sip(row));
      keys.insert(keys.end(), sip.begin(), sip.end());
    }
    skyweave::synth::write_tarn_table(dir, "frames.tbl", frame_table({row}, keys));
    const ProgramResult r = carve(dir, {"-f", "frames.tbl", "-i", "big.fits"});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const std::string path = dir.file("split_0000_big.fits");
    const auto img = read_fits_image(path);
    const auto& c = img.cards;
    // The comparisons allow a few units in the last place of a double, so a value written at
    // single precision would fail.
    EXPECT_DOUBLE_EQ(*keyword_double(c, "CDELT1"), -0.000333333333333);
    EXPECT_DOUBLE_EQ(*keyword_double(c, "CDELT2"), 0.000333333333333);
    EXPECT_DOUBLE_EQ(*keyword_double(c, "CRVAL1"), 150.0012345678);
    EXPECT_DOUBLE_EQ(*keyword_double(c, "CRVAL2"), 2.0009876543);
    EXPECT_EQ(*skyweave::synth::keyword_long(c, "IMAGE_ID"), 1) << "an int cell";
    EXPECT_EQ(*keyword_string(c, "PROJ_TYP"), "TAN");
    EXPECT_EQ(*keyword_string(c, "CTYPE1"), with_sip ? "RA---TAN-SIP" : "RA---TAN");
    EXPECT_EQ(*keyword_string(c, "CTYPE2"), with_sip ? "DEC--TAN-SIP" : "DEC--TAN");
    // None of these may be there in either run. A_1_1 tells the two SIP sets apart, as the table's
    // cross term is in B and not in A; NAXIS3 would contradict a frame of two axes.
    for (const char* stale :
         {"PC1_1", "PC2_2", "CROTA1", "BZERO", "AP_ORDER", "AP_0_3", "A_1_1", "NAXIS3"}) {
      EXPECT_FALSE(find_card(c, stale).has_value()) << stale;
    }
    EXPECT_EQ(find_card(c, "A_ORDER").has_value(), with_sip) << "only the table's own SIP";
    if (with_sip) {
      EXPECT_DOUBLE_EQ(*keyword_double(c, "A_2_0"), 2.0e-4);
    }
    EXPECT_EQ(*keyword_string(c, "OBSERVER"), "someone") << "an untyped keyword, as text";
    bool comment = false;
    // A COMMENT card has no value to look up, so the cards are searched for one that begins with
    // the keyword and the text.
    for (const std::string& card : c)
      comment = comment || card.rfind("COMMENT from the table", 0) == 0;
    EXPECT_TRUE(comment) << "a comment keyword is a COMMENT card";
    EXPECT_EQ(img.naxes.size(), 2u);
    EXPECT_TRUE(fitsverify_ok(path)) << path;
  }
}

}  // namespace
