// tesswarp end to end: synthetic frames regridded by the built program,
// outputs read back and checked against independent expectations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/common/wcstools.h"
#include "support/table/tarn.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/synthsky.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/pixels_near.h"
#include "tests/support/run_program.h"

using skyweave::synth::find_card;
using skyweave::synth::FitsImageData;
using skyweave::synth::FrameDescription;
using skyweave::synth::keyword_long;
using skyweave::synth::keyword_string;
using skyweave::synth::read_fits_image;
using skyweave::synth::TempDir;
using skyweave::testing::run_program;

namespace {

// Runs the built program on synthetic frames in a temporary directory and reads its images, lists
// and tables back. Each test writes its inputs, most of them also a grid table, starts the program
// through tesswarp() and compares the outputs with values worked out apart from it: the input
// pixels, their summed flux, star positions from libwcs or table rows put together here. The
// MiddleFrameOff fixture does one run in SetUp for each of its tests, which then look at different
// sides of the same outputs. The remaining tests cover masks, a change of frame size and long
// names.
constexpr double kArcsec = 1.0 / 3600.0;

// Runs in the test's directory, so relative file names resolve there. Death by a signal fails
// here; the exit status is left to the caller, since one test expects 64.
skyweave::testing::ProgramResult tesswarp(const TempDir& dir, const std::vector<std::string>& a) {
  skyweave::testing::ProgramResult r = run_program("tesswarp", a, dir.path());
  EXPECT_EQ(r.term_signal, 0) << r.output;
  return r;
}

// A SIP frame of n x n pixels centred `dx`, `dy` arcsec from (150, 2).
FrameDescription sip_frame(long n, double dx, double dy, double rot, std::uint64_t seed,
                           int reverse_order = 4) {
  FrameDescription f;
  f.nx = f.ny = n;
  // Dividing by cos(dec) makes dx an offset on the sky and not in right ascension: 9000 arcsec is
  // 2.5 degrees on the sky and about 2.5015 degrees of RA at declination 2.
  f.ra = 150.0 + dx * kArcsec / std::cos(2.0 * M_PI / 180.0);
  f.dec = 2.0 + dy * kArcsec;
  f.crota2 = rot;
  skyweave::synth::set_frame_sip(f, 3, 1.5, reverse_order, seed);
  return f;
}

// A square grid with its reference point in the middle: for n = 80 CRPIX is 40.5, halfway across
// pixels 1 to 80. cdelt1 is negative because right ascension grows towards lower x.
std::string grf_table(double crota2, double pixel_arcsec, int n) {
  SynthGrid g;
  g.crota2 = crota2;
  g.cdelt1 = -pixel_arcsec * kArcsec;
  g.cdelt2 = pixel_arcsec * kArcsec;
  g.naxis1 = g.naxis2 = n;
  g.crpix1 = g.crpix2 = n / 2.0 + 0.5;
  return synth_grf_table(g);
}

// Blank pixels are NaN, and a single one would turn the whole sum into NaN.
double sum_finite(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) {
    if (std::isfinite(x)) s += x;
  }
  return s;
}

struct OwnGridRow {
  const char* what;
  int bitpix;
  bool unsigned16;
  long nz;
  bool with_blank;
};

// A frame without SIP onto its own grid: every pixel is reproduced, the
// blank stays blank, and the float outputs carry none of the input's
// scaling cards or third axis.
TEST(TesswarpRegrid, OwnGridReproducesTheFrame) {
  const OwnGridRow rows[] = {
      {"float frame with a blank", -32, false, 0, true},
      {"unsigned 16-bit cube of 3 planes", 16, true, 3, false},
  };
  for (const OwnGridRow& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    FrameDescription f;
    f.nx = 23;
    f.ny = 17;
    f.nz = row.nz;
    f.bitpix = row.bitpix;
    f.unsigned16 = row.unsigned16;
    f.crota2 = 11.0;
    f.background = 1000.0;
    f.noise_sigma = 30.0;
    f.random_stars.count = 3;
    if (row.with_blank) f.nan_pixels = {{4, 5}};
    skyweave::synth::write_frame(dir.file("f.fits"), f);
    // No -fi is given, so the frame's own grid is the target, and -id takes the FITS file itself
    // in place of a list.
    const auto r = tesswarp(dir, {"-id", "f.fits", "-c", "cov"});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const FitsImageData out = read_fits_image(dir.file("interp_f.fits"));
    const FitsImageData cov = read_fits_image(dir.file("interp_f_cov.fits"));
    std::vector<double> in = skyweave::synth::frame_pixels(f);
    // The output has two axes, so only the first nx * ny values, the first plane, are compared.
    in.resize(static_cast<std::size_t>(f.nx * f.ny));
    std::vector<double> ones(in.size(), 1.0);
    // Pixel (4, 5) of a row-major image 23 wide is element 5 * 23 + 4 = 119; a blank pixel adds no
    // coverage.
    if (row.with_blank) ones[5 * 23 + 4] = 0.0;
    EXPECT_TRUE(skyweave::testing::pixels_near(out.pixels, in, 23, 17, 0.0, 1e-6));
    EXPECT_TRUE(skyweave::testing::pixels_near(cov.pixels, ones, 23, 17, 1e-6));
    for (const FitsImageData* d : {&out, &cov}) {
      EXPECT_EQ(d->bitpix, -32);
      EXPECT_EQ(keyword_long(d->cards, "NAXIS"), 2);
      for (const char* key : {"NAXIS3", "BZERO", "BSCALE", "BLANK", "CD1_1", "CD2_2"}) {
        EXPECT_FALSE(find_card(d->cards, key)) << key;
      }
    }
  }
}

// A fatal PMASK bit blanks its pixel: image NaN, coverage 0.
TEST(TesswarpRegrid, FatalMaskBitBlanksThePixel) {
  TempDir dir;
  FrameDescription f;
  f.nx = 12;
  f.ny = 9;
  f.background = 3.0;
  skyweave::synth::write_frame(dir.file("f.fits"), f);
  // The value 0x14 has two bits set, so the pixel is blanked only if the mask is tested bit by
  // bit; comparing it with 4 for equality would keep it.
  skyweave::synth::write_mask(dir.file("pm.fits"), f, {{6, 2, 0x14}});
  const auto r = tesswarp(dir, {"-id", "f.fits", "-c", "cov", "-p", "pm.fits", "-tp", "4"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const FitsImageData out = read_fits_image(dir.file("interp_f.fits"));
  const FitsImageData cov = read_fits_image(dir.file("interp_f_cov.fits"));
  EXPECT_TRUE(std::isnan(out.pixels[2 * 12 + 6]));
  EXPECT_EQ(cov.pixels[2 * 12 + 6], 0.0);
  // The pixel next to the masked one keeps the background, so the blank does not spread.
  EXPECT_NEAR(out.pixels[2 * 12 + 7], 3.0, 1e-6);
}

// Three SIP frames onto a grid turned by 17 degrees with pixels twice as
// large: each frame's flux, sum of value * coverage / (rx * ry), is kept,
// wherever its edges fall on the grid's pixels.
TEST(TesswarpRegrid, FluxIsConservedOnARotatedCoarserGrid) {
  TempDir dir;
  const FrameDescription frames[] = {sip_frame(64, -17.37, 9.81, 3.0, 11),
                                     sip_frame(64, 21.93, -13.29, -7.5, 12),
                                     sip_frame(64, 3.51, 27.77, 21.0, 13)};
  std::vector<std::string> names, uncs;
  for (int i = 0; i < 3; ++i) {
    FrameDescription f = frames[i];
    f.background = 50.0;
    f.noise_sigma = 4.0;
    f.random_stars.count = 6;
    f.random_stars.seed = 40 + i;
    names.push_back("f" + std::to_string(i) + ".fits");
    uncs.push_back("u" + std::to_string(i) + ".fits");
    skyweave::synth::write_frame(dir.file(names.back()), f);
    skyweave::synth::write_uncertainty_image(dir.file(uncs.back()), f);
  }
  skyweave::synth::write_list_file(dir.file("in.lst"), names);
  // Frames and uncertainties are paired by their place in the two lists, so both are filled in the
  // same loop.
  skyweave::synth::write_list_file(dir.file("unc.lst"), uncs);
  // The grid spans 80 x 2 = 160 arcsec. The flux can be kept only while each frame lies wholly on
  // it, so larger offsets above need a larger grid.
  skyweave::synth::write_text_file(dir.file("grf.tbl"), grf_table(17.0, 2.0, 80));
  const auto r = tesswarp(dir, {"-id", "in.lst", "-iu", "unc.lst", "-fi", "grf.tbl", "-c", "cov"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    const FitsImageData in = read_fits_image(dir.file(names[i]));
    const FitsImageData out = read_fits_image(dir.file("interp_" + names[i]));
    const FitsImageData cov =
        read_fits_image(dir.file("interp_f" + std::to_string(i) + "_cov.fits"));
    const FitsImageData unc = read_fits_image(dir.file("interp_unc_" + uncs[i]));
    double flux = 0.0;
    for (std::size_t k = 0; k < out.pixels.size(); ++k) {
      // 0.25 is rx * ry, 0.5 on each axis, so coverage / 0.25 is the overlap in input pixels. A
      // grid pixel fully inside the frame has coverage 1, that is 4 input pixels, and a mean value
      // of 3 there adds 12 to the flux.
      if (!std::isnan(out.pixels[k])) flux += out.pixels[k] * cov.pixels[k] / 0.25;
      // The mean of a constant uncertainty is that constant.
      if (!std::isnan(unc.pixels[k])) {
        // 4.0 is the noise_sigma given to each frame above; the two have to change together.
        ASSERT_NEAR(unc.pixels[k], 4.0, 1e-5) << k;
      }
    }
    const double want = sum_finite(in.pixels);
    EXPECT_NEAR(flux, want, 1e-6 * want);
  }
}

// Noise-free stars regridded onto a turned grid sit where libwcs, applying
// the frame's SIP itself, puts them on the grid.
TEST(TesswarpRegrid, StarPositionsAgreeWithLibwcs) {
  TempDir dir;
  FrameDescription f = sip_frame(96, 0.0, 0.0, 5.0, 21, 6);
  // The frame's reverse SIP polynomial is itself an approximation. Keeping its error below 0.002
  // px, a fifth of the 0.01 px allowed below, makes the test measure the regridding and not the
  // synthetic frame.
  ASSERT_LT(f.sip->inverse_residual_px, 0.002);
  const double sigma = 1.5;
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      // The fractional steps give the stars different positions within their pixels. At 28 px
      // apart their 7.5 px windows do not meet, and the outermost, near 77, stay clear of the edge
      // at 96.
      f.stars.push_back({20.3 + 28.0 * a + 0.17 * b, 19.6 + 28.0 * b + 0.29 * a, 1000.0, sigma});
    }
  }
  skyweave::synth::write_frame(dir.file("s.fits"), f);
  skyweave::synth::write_text_file(dir.file("grf.tbl"), grf_table(17.0, 1.0, 150));
  skyweave::synth::write_list_file(dir.file("s.lst"), {"s.fits"});
  ASSERT_EQ(tesswarp(dir, {"-id", "s.lst", "-fi", "grf.tbl"}).exit_status, 0);
  const FitsImageData out = read_fits_image(dir.file("interp_s.fits"));
  // wcsinit takes the header as one string of 80-character cards, so the cards are joined without
  // separators and END is padded with 77 blanks.
  std::string header;
  for (const std::string& c : out.cards) header += c;
  header += std::string("END") + std::string(77, ' ');
  const skyweave::WcsPtr grid(wcsinit(header.c_str()));
  ASSERT_NE(grid, nullptr);
  const skyweave::WcsPtr frame = skyweave::synth::frame_wcs(f, true);
  const long nx = out.nx(), ny = out.ny();
  for (const auto& s : f.stars) {
    double ra = 0, dec = 0, x = 0, y = 0;
    int off = 0;
    // The expected place goes from frame pixel to sky with the frame's WCS, then from sky to grid
    // pixel with the WCS of the output's own header.
    pix2wcs(frame.get(), s.x, s.y, &ra, &dec);
    wcs2pix(grid.get(), ra, dec, &x, &y, &off);
    double m0 = 0, mx = 0, my = 0;
    for (long j = 0; j < ny; ++j) {
      for (long i = 0; i < nx; ++i) {
        // FITS pixel numbers start at 1 at the centre of the first pixel, the convention in which
        // wcs2pix returns x and y.
        const double px = i + 1.0, py = j + 1.0, v = out.pixels[j * nx + i];
        // The window of 5 sigma = 7.5 px keeps the other stars out of the sums, and one NaN would
        // spoil all three.
        if (std::hypot(px - x, py - y) > 5.0 * sigma || std::isnan(v)) continue;
        m0 += v;
        mx += v * px;
        my += v * py;
      }
    }
    // The flux-weighted mean position is the star's centroid on the grid.
    EXPECT_NEAR(mx / m0, x, 0.01) << s.x << " " << s.y;
    EXPECT_NEAR(my / m0, y, 0.01) << s.x << " " << s.y;
  }
}

// Sizes and offsets come from the output image's own header, so a match also proves that the table
// and the image agree. The offset cards must be present, as the results are dereferenced
// unchecked. The widths and blanks add up to 44, so the name starts right after the bar at 43.
std::string row_text(int id, const FitsImageData& d, const std::string& name) {
  char text[200];
  std::snprintf(text, sizeof text, "%8d %6d %6d %9d %9d  %s\n", id, static_cast<int>(d.nx()),
                static_cast<int>(d.ny()), static_cast<int>(*keyword_long(d.cards, "TWRPOFFX")),
                static_cast<int>(*keyword_long(d.cards, "TWRPOFFY")), name.c_str());
  return text;
}

// The column rows, built here from their widths: bars at 0, 9, 16, 23, 33,
// 43 and 121.
const std::string kNamesRow = "|image_id|ImageX|ImageY| OffsetX | OffsetY | " +
                              std::string(33, ' ') + " filename " + std::string(33, ' ') + "|\n";
// Both rows leave 77 characters between the last two bars: 1 + 35 + 6 + 35 here and 1 + 33 + 10 +
// 33 above, which puts the closing bar at 43 + 78 = 121.
const std::string kTypesRow = "| int    | int  |  int |   int   |    int  | " +
                              std::string(35, ' ') + " char " + std::string(35, ' ') + "|\n";

// The middle of three frames lies off the grid: it gets a blank image of its
// own size and no row; the others' rows, headers and cards are checked.
class MiddleFrameOff : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
      // The middle frame is moved by 9000 arcsec, far off a grid only 120 x 1.2 = 144 arcsec wide.
      // The other two, at -12.3 and 37.7 arcsec, fall on it.
      FrameDescription f = sip_frame(40, i == 1 ? 9000.0 : 25.0 * i - 12.3, 4.4 * i, 9.0, 30 + i);
      f.background = 10.0;
      // Two cards that have nothing to do with the geometry, to show that the outputs keep them.
      f.extra_cards = {skyweave::synth::fits_card("INSTRUME", std::string("KORU")),
                       skyweave::synth::fits_card("ZODY_EST", 10.0)};
      names.push_back("fr" + std::to_string(i + 1) + ".fits");
      skyweave::synth::write_frame(dir.file(names.back()), f);
      skyweave::synth::write_uncertainty_image(dir.file("u" + names.back()), f);
      uncs.push_back("u" + names.back());
    }
    skyweave::synth::write_list_file(dir.file("in.lst"), names);
    skyweave::synth::write_list_file(dir.file("unc.lst"), uncs);
    skyweave::synth::write_text_file(dir.file("grf.tbl"), grf_table(17.0, 1.2, 120));
    // Made before the run because the prefix out/tw puts the output files in this directory.
    std::system(("mkdir -p " + dir.file("out")).c_str());
    result = tesswarp(dir, {"-id", "in.lst", "-iu", "unc.lst", "-fi", "grf.tbl", "-o", "out/tw",
                            "-c", "cov", "-g", "geom.tbl"});
  }
  TempDir dir;
  std::vector<std::string> uncs;
  // Kept without a check in SetUp; each test asserts the exit status before it opens an output.
  skyweave::testing::ProgramResult result;
};

TEST_F(MiddleFrameOff, BlankFrameNoRowAndExactTable) {
  // A frame without overlap is reported but is not fatal, so the run still ends with 0.
  ASSERT_EQ(result.exit_status, 0) << result.output;
  EXPECT_NE(result.output.find("Projection  to reference frame fails for fr2.fits\n"),
            std::string::npos);
  const FitsImageData blank = read_fits_image(dir.file("out/tw_fr2.fits"));
  EXPECT_EQ(blank.nx(), 40);
  EXPECT_EQ(blank.ny(), 40);
  for (double v : blank.pixels) ASSERT_TRUE(std::isnan(v));
  EXPECT_EQ(keyword_long(blank.cards, "TWRPOFFX"), 0);
  // The coverage of the blank frame is 0 and not NaN, so it can be summed with others.
  EXPECT_EQ(sum_finite(read_fits_image(dir.file("out/tw_fr2_cov.fits")).pixels), 0.0);
  const FitsImageData one = read_fits_image(dir.file("out/tw_fr1.fits"));
  const FitsImageData three = read_fits_image(dir.file("out/tw_fr3.fits"));
  // The rows carry the frame's place in the input list, so the missing second frame leaves a gap:
  // 1, then 3.
  const std::string want = std::string("\\char OUTPUT_DIR = out/\n") + kNamesRow + kTypesRow +
                           row_text(1, one, "tw_fr1.fits") + row_text(3, three, "tw_fr3.fits");
  EXPECT_EQ(skyweave::synth::read_text_file(dir.file("geom.tbl")), want);
  for (const std::string& row : {kNamesRow, kTypesRow}) {
    std::vector<std::size_t> bars;
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (row[k] == '|') bars.push_back(k);
    }
    EXPECT_EQ(bars, (std::vector<std::size_t>{0, 9, 16, 23, 33, 43, 121}));
    EXPECT_EQ(row.size(), 123u);  // 122 characters and the newline
  }
  // The output lists leave the blank frame out as the table does, although its files exist.
  EXPECT_EQ(skyweave::synth::read_text_file(dir.file("out/tw_in.lst")),
            "out/tw_fr1.fits\nout/tw_fr3.fits\n");
  EXPECT_EQ(skyweave::synth::read_text_file(dir.file("out/tw_unc.lst")),
            "out/tw_unc_ufr1.fits\nout/tw_unc_ufr3.fits\n");
}

TEST_F(MiddleFrameOff, HeadersKeepTheFrameCardsAndDropItsDistortion) {
  ASSERT_EQ(result.exit_status, 0) << result.output;
  // One file of each kind: image, coverage and uncertainty, which must agree in their header
  // rules.
  for (const char* name : {"out/tw_fr1.fits", "out/tw_fr1_cov.fits", "out/tw_unc_ufr1.fits"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> cards = skyweave::synth::read_fits_cards(dir.file(name));
    // The output pixels lie on the undistorted grid, so a CD, PC or SIP card left over from the
    // input would describe the wrong geometry.
    for (const char* key :
         {"CD1_1", "CD1_2", "CD2_1", "CD2_2", "PC1_1", "A_ORDER", "A_2_0", "A_3_0", "B_ORDER",
          "B_0_3", "AP_ORDER", "AP_1_0", "BP_ORDER", "BP_0_2"}) {
      EXPECT_FALSE(find_card(cards, key)) << key;
    }
    for (const char* key :
         {"TWRPOFFX", "TWRPOFFY", "INT_MTHD", "REFINED", "CRPIX1", "CDELT1", "CROTA2"}) {
      EXPECT_TRUE(find_card(cards, key)) << key;
    }
    // Plain TAN without the -SIP ending, to match the removed distortion cards.
    EXPECT_EQ(keyword_string(cards, "CTYPE1"), "RA---TAN");
    EXPECT_EQ(keyword_string(cards, "CTYPE2"), "DEC--TAN");
    EXPECT_EQ(keyword_string(cards, "RADESYS"), "FK5");
  }
  const std::vector<std::string> cards =
      skyweave::synth::read_fits_cards(dir.file("out/tw_fr1.fits"));
  EXPECT_EQ(keyword_string(cards, "INSTRUME"), "KORU");
  EXPECT_TRUE(find_card(cards, "ZODY_EST"));
  // No method was asked for on the command line, so this also fixes area overlap, method 1, as the
  // default.
  EXPECT_EQ(keyword_long(cards, "INT_MTHD"), 1);
}

TEST_F(MiddleFrameOff, OutputsPassFitsverify) {
  ASSERT_EQ(result.exit_status, 0) << result.output;
  // The checker is an outside program, so its absence skips the test and does not fail it.
  if (std::system("command -v fitsverify > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "fitsverify is not installed";
  }
  for (const char* name : {"out/tw_fr1.fits", "out/tw_fr1_cov.fits", "out/tw_unc_ufr1.fits",
                           "out/tw_fr2.fits", "out/tw_fr3.fits"}) {
    const std::string command = "fitsverify -q " + dir.file(name) + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << name;
  }
}

// Every frame must have the first frame's size: the masks and maps are
// sized by it.
TEST(TesswarpRegrid, FrameOfAnotherSizeStopsTheRun) {
  TempDir dir;
  skyweave::synth::write_frame(dir.file("a.fits"), sip_frame(40, 0, 0, 0, 1));
  // One pixel more per side is enough to be refused, even though the frame overlaps the grid.
  skyweave::synth::write_frame(dir.file("b.fits"), sip_frame(41, 5, 0, 0, 2));
  skyweave::synth::write_list_file(dir.file("in.lst"), {"a.fits", "b.fits"});
  skyweave::synth::write_text_file(dir.file("grf.tbl"), grf_table(0.0, 1.0, 80));
  const auto r = tesswarp(dir, {"-id", "in.lst", "-fi", "grf.tbl", "-g", "g.tbl"});
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(
      r.output.find("read_data: Error - b.fits has 41 x 41 pixels, the first frame 40 x 40\n"),
      std::string::npos)
      << r.output;
  // The status 0x14001C is printed in two parts, the message 0x1c here and the function 0x14
  // below.
  EXPECT_NE(r.output.find("0x001c: UNMATCHED DIMS IN INPUT FITS FILES.\n"), std::string::npos);
  EXPECT_NE(r.output.find("0x0014: READ_DATA.\n"), std::string::npos);
  // The first frame is complete and listed.
  EXPECT_NE(skyweave::synth::read_text_file(dir.file("g.tbl")).find("interp_a.fits\n"),
            std::string::npos);
}

// A name longer than the geometry table's filename column widens the column,
// so the table reader gives the whole name back.
TEST(TesswarpRegrid, LongNamesSurviveTheGeometryTable) {
  TempDir dir;
  // 6 + 90 + 5 = 101 characters, and 108 with interp_ in front, well beyond the 77 between the
  // bars of the standard column.
  const std::string name = "frame_" + std::string(90, 'x') + ".fits";
  skyweave::synth::write_frame(dir.file(name), sip_frame(32, 0, 0, 0, 3));
  skyweave::synth::write_list_file(dir.file("in.lst"), {name});
  skyweave::synth::write_text_file(dir.file("grf.tbl"), grf_table(0.0, 1.0, 60));
  ASSERT_EQ(tesswarp(dir, {"-id", "in.lst", "-fi", "grf.tbl", "-g", "g.tbl"}).exit_status, 0);
  TblFileInfo* info = nullptr;
  const int h = tbl_open(dir.file("g.tbl").c_str(), &info);
  // A negative handle means that the table could not be opened; the calls below need a valid one.
  ASSERT_GE(h, 0);
  int st = 0;
  // Row 0 is the only data row. The text is copied into a string, so it outlives tbl_close.
  const std::string got = tbl_colstr(h, 0, tbl_column(h, "filename"), &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(got, "interp_" + name);
  tbl_close(h);
}

}  // namespace
