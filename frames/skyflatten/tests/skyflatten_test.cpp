// skyflatten end to end: the round trip from pixels to the sky and back,
// rows off the frame, the grid's projection, and the columns it replaces.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "frames/common/tests/source_fixture.h"
#include "frames/skyflatten/skyflatten.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

using skyweave::synth::LinearForm;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;
using skyweave::testing::run_program;
using namespace srcconv_test;

namespace {

// Each row holds srcid, x, y, Delta_X, Delta_Y and Delta_XY in pixels. The last is a signed root:
// -0.1 stands for a covariance of -0.01, and source 2 has none. The covariance stays below the
// product of the two sigmas in every row (source 4: 0.81 against 1.5 * 0.7 = 1.05), so each
// describes a real ellipse. Source 5 sits close to the frame's corner at (0.5, 0.5).
const std::vector<PixelSource> kSources = {
    {1, 100.5, 75.5, 0.3, 0.08, 0.12},  {2, 3.25, 140.0, 0.2, 0.2, 0.0},
    {3, 190.75, 12.5, 0.05, 0.4, -0.1}, {4, 57.125, 33.0625, 1.5, 0.7, 0.9},
    {5, 1.0, 1.0, 0.01, 0.02, -0.012},
};

ProgramResult run(const std::string& program, const std::string& frame, const std::string& in,
                  const std::string& out) {
  // The exit check below is an EXPECT, so a failed run is recorded with its output and the calling
  // test goes on.
  auto r = run_program(program, {"-r", frame, "-i", in, "-o", out});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  return r;
}

// Takes known pixel values to the sky with planetosky and back with skyflatten on the same frame,
// so the source list itself is the expected answer.
void check_round_trip(const TempDir& dir, const std::string& frame, const std::string& what) {
  SCOPED_TRACE(what);
  const std::string in = write_pixel_table(dir, "src.tbl", kSources);
  run("planetosky", frame, in, dir.file("sky.tbl"));
  run("skyflatten", frame, dir.file("sky.tbl"), dir.file("back.tbl"));
  const TableData t = read_table(dir.file("back.tbl"));
  const auto x = t.values("Global_X"), y = t.values("Global_Y");
  const auto dx = t.values("Delta_X"), dy = t.values("Delta_Y"), dxy = t.values("Delta_XY");
  // Fatal, because the loop indexes the columns by source and a dropped row would shift or shorten
  // them.
  ASSERT_EQ(x.size(), kSources.size());
  for (std::size_t i = 0; i < kSources.size(); ++i) {
    const PixelSource& s = kSources[i];
    SCOPED_TRACE("row " + std::to_string(i));
    // Global_X is stored in single precision: near 190.75 neighbouring floats lie about 1.5e-5
    // apart, which the tolerance of 1e-4 has to cover.
    EXPECT_NEAR(x[i], s.x, 1e-4);
    EXPECT_NEAR(y[i], s.y, 1e-4);
    EXPECT_NEAR(dx[i], s.dx, 1e-5 * s.dx);
    EXPECT_NEAR(dy[i], s.dy, 1e-5 * s.dy);
    // The covariance, relative to the ellipse's size.
    EXPECT_NEAR(dxy[i] * std::fabs(dxy[i]), s.dxy * std::fabs(s.dxy), 1e-5 * s.dx * s.dy);
  }
}

// A point-source table as starfit writes it: its row count among its
// keyword lines.
std::string with_row_count(const std::string& path, int rows) {
  // The text is read whole before the write because both use the same path. Returning that path
  // lets the call stand directly as the input argument of run.
  const std::string text = skyweave::synth::read_text_file(path);
  skyweave::synth::write_text_file(
      path, "\\char comment = from starfit\n\\int Total_PS_Number = " + std::to_string(rows) +
                "\n\\float CDELT1 = -0.000333\n" + text);
  return path;
}

std::string keyword_lines(const std::string& path) {
  std::string lines;
  std::istringstream in(skyweave::synth::read_text_file(path));
  // Takes only the unbroken block of backslash lines at the top, in file order, so a comparison
  // also notices a keyword line that moved or went missing.
  for (std::string line; std::getline(in, line) && !line.empty() && line[0] == '\\';) {
    lines += line + "\n";
  }
  return lines;
}

}  // namespace

TEST(SkyflattenRoundTrip, PixelsToSkyAndBackForTanAndSinGrids) {
  for (const char* projection : {"TAN", "SIN"}) {
    TempDir dir;
    GridValues g;
    g.projtype = projection;
    check_round_trip(dir, write_grf_table(dir, "grf.tbl", g), std::string(projection) + " table");
  }
}

TEST(SkyflattenRoundTrip, SkewedCdHeader) {
  TempDir dir;
  skyweave::synth::FrameDescription f = grid_frame(GridValues{}, LinearForm::kCd);
  // The two axes are not perpendicular on the sky (the columns' dot product is 1.28e-8, not 0), so
  // no single rotation with two scales describes this matrix. The determinant is about -9.04e-8,
  // so the matrix can still be inverted.
  f.cd = std::array<double, 4>{-3.1e-4, 0.4e-4, 0.9e-4, 2.8e-4};
  const std::string frame = dir.file("skew.fits");
  skyweave::synth::write_frame(frame, f);
  check_round_trip(dir, frame, "skewed CD header");
}

TEST(SkyflattenRoundTrip, PixelColumnsReplaceTheOldOnesAsOneSpan) {
  TempDir dir;
  GridValues g;
  const std::string frame = write_grf_table(dir, "grf.tbl", g);
  run("planetosky", frame, write_pixel_table(dir, "src.tbl", kSources), dir.file("sky.tbl"));
  run("skyflatten", frame, dir.file("sky.tbl"), dir.file("back.tbl"));
  // This input already holds the five pixel columns. They must be dropped before the new ones are
  // added, or the names would appear twice; the expected list is therefore the same for both
  // outputs.
  run("skyflatten", frame, dir.file("back.tbl"), dir.file("again.tbl"));
  const std::vector<std::string> names = {
      "srcid",     "X",        "Y",       "RA",       "Delta_RA", "Dec",     "Delta_Dec",
      "Delta_RAD", "Global_X", "Delta_X", "Global_Y", "Delta_Y",  "Delta_XY"};
  for (const char* file : {"back.tbl", "again.tbl"}) {
    const TableData t = read_table(dir.file(file));
    EXPECT_EQ(t.names, names) << file;
  }
  EXPECT_EQ(read_table(dir.file("again.tbl")).rows.size(), kSources.size());
}

TEST(SkyflattenRoundTrip, UsesTheGridsProjection) {
  TempDir dir;
  GridValues g;
  g.projtype = "SIN";
  g.cdelt1 = -20.0 / 3600.0;  // a wide grid, where SIN and TAN differ by pixels
  g.cdelt2 = 20.0 / 3600.0;
  const std::string frame = write_grf_table(dir, "grf.tbl", g);
  auto wcs = grid_wcs(g);
  std::vector<SkySource> sky;
  for (double px : {10.0, 60.0, 180.0}) {
    SkySource s;
    s.srcid = static_cast<int>(px);
    // The sky positions come from the SIN grid itself, so the pixels 10, 60 and 180 return only if
    // skyflatten projects with SIN as well.
    pix2wcs(wcs.get(), px, 140.0, &s.ra, &s.dec);
    sky.push_back(s);
  }
  run("skyflatten", frame, write_sky_table(dir, "sky.tbl", sky, true, false), dir.file("p.tbl"));
  const TableData t = read_table(dir.file("p.tbl"));
  // The sky table has no uncertainty columns, so only the two positions are added and no Delta
  // columns.
  EXPECT_EQ(t.names, (std::vector<std::string>{"srcid", "RA", "Dec", "Global_X", "Global_Y"}));
  const auto x = t.values("Global_X"), y = t.values("Global_Y");
  ASSERT_EQ(x.size(), 3u);
  EXPECT_NEAR(x[0], 10.0, 1e-4);
  EXPECT_NEAR(x[2], 180.0, 1e-4);
  EXPECT_NEAR(y[1], 140.0, 1e-4);
}

TEST(SkyflattenRoundTrip, RotationZeroFollowsTheSignOfTheAxes) {
  TempDir dir;
  GridValues g;
  g.crota2 = 0.0;
  g.cdelt1 = -2.0 / 3600.0;
  g.cdelt2 = 1.0 / 3600.0;
  const std::string frame = write_grf_table(dir, "grf.tbl", g);
  // The pixel is 2 arcsec wide in x and 1 in y, so 0.6 gives 0.3 and 0.2 stays 0.2. No cos(Dec)
  // factor enters: at Dec 60 it would halve the 0.3. The covariance 0.1 * 0.1 = 0.01 is divided by
  // -2 * 1, giving -0.005, whose signed root is -0.1 / sqrt(2); the negative x axis flips the
  // sign.
  SkySource s{7, 150.1, 60.0, 0.6 / 3600.0, 0.2 / 3600.0, 0.1 / 3600.0};
  run("skyflatten", frame, write_sky_table(dir, "sky.tbl", {s}), dir.file("p.tbl"));
  const TableData t = read_table(dir.file("p.tbl"));
  EXPECT_NEAR(t.values("Delta_X")[0], 0.3, 1e-6);
  EXPECT_NEAR(t.values("Delta_Y")[0], 0.2, 1e-6);
  EXPECT_NEAR(t.values("Delta_XY")[0], -0.1 / std::sqrt(2.0), 1e-6);
}

TEST(SkyflattenOffFrame, RowsOffTheFrameAreDroppedInOrder) {
  TempDir dir;
  GridValues g;
  const std::string frame = write_grf_table(dir, "grf.tbl", g);
  auto wcs = grid_wcs(g);
  // Pixel positions; those outside 0.5 .. NAXIS + 0.5 are off the frame.
  const std::vector<std::pair<double, double>> at = {{10, 10},   {-5, 20},     {50, 50},
                                                     {199, 151}, {0.6, 150.4}, {300, -40}};
  std::vector<SkySource> sky;
  for (std::size_t i = 0; i < at.size(); ++i) {
    SkySource s;
    s.srcid = i == 3 ? 0 : static_cast<int>(100 + i);  // srcid 0: its row number
    pix2wcs(wcs.get(), at[i].first, at[i].second, &s.ra, &s.dec);
    s.dra = s.ddec = 1e-4;
    sky.push_back(s);
  }
  // The keyword starts at 6, the rows going in, so the 3 expected below can only come from an
  // update.
  const std::string in = with_row_count(write_sky_table(dir, "sky.tbl", sky), 6);
  auto r = run("skyflatten", frame, in, dir.file("p.tbl"));
  EXPECT_EQ(count_of(r.output, "Pixel out of bound for src_id = "), 3) << r.output;
  // The row count tells the rows written, in its place among the lines.
  EXPECT_EQ(
      keyword_lines(dir.file("p.tbl")),
      "\\char comment = from starfit\n\\int Total_PS_Number = 3\n\\float CDELT1 = -0.000333\n");
  EXPECT_NE(r.output.find("Pixel out of bound for src_id = 101\n"), std::string::npos);
  // The fourth source has srcid 0, so its row counted from 1 is printed. The newline in the
  // searched text keeps 4 from matching the start of a longer number.
  EXPECT_NE(r.output.find("Pixel out of bound for src_id = 4\n"), std::string::npos);
  EXPECT_NE(r.output.find("Pixel out of bound for src_id = 105\n"), std::string::npos);
  const TableData t = read_table(dir.file("p.tbl"));
  EXPECT_EQ(t.texts("srcid"), (std::vector<std::string>{"100", "102", "104"}));
  const auto x = t.values("Global_X");
  // Values are stored by input row while rows are being deleted, so these checks show that each
  // surviving row kept its own position: input rows 0, 2 and 4 give 10, 50 and 0.6.
  EXPECT_NEAR(x[0], 10, 1e-4);
  EXPECT_NEAR(x[1], 50, 1e-4);
  EXPECT_NEAR(x[2], 0.6, 1e-4);
}

TEST(SkyflattenOffFrame, WithoutSrcidTheRowNumberIsReported) {
  TempDir dir;
  GridValues g;
  const std::string frame = write_grf_table(dir, "grf.tbl", g);
  // The table is written without a srcid column, so the zeros here never reach it and the second
  // row is reported as 2.
  std::vector<SkySource> sky = {{0, 150.1, 60.0}, {0, 160.0, 60.0}};
  auto r = run("skyflatten", frame, write_sky_table(dir, "sky.tbl", sky, false, false),
               dir.file("p.tbl"));
  EXPECT_NE(r.output.find("Pixel out of bound for src_id = 2\n"), std::string::npos) << r.output;
  EXPECT_EQ(read_table(dir.file("p.tbl")).rows.size(), 1u);
}

TEST(SkyflattenOffFrame, AllRowsOffGiveAHeaderOnlyTable) {
  TempDir dir;
  const std::string frame = write_grf_table(dir, "grf.tbl", GridValues{});
  // The first source lies about 140 degrees from (150.1, 60), beyond the 90 degrees a
  // tangent-plane projection reaches; the second is about 62 degrees away, far outside the frame.
  // Both count as off the frame.
  std::vector<SkySource> sky = {{1, 10.0, -30.0, 1e-4, 1e-4, 0}, {2, 200.0, 10.0, 1e-4, 1e-4, 0}};
  auto r = run("skyflatten", frame, with_row_count(write_sky_table(dir, "sky.tbl", sky), 2),
               dir.file("p.tbl"));
  EXPECT_EQ(count_of(r.output, "Pixel out of bound for src_id = "), 2);
  EXPECT_NE(keyword_lines(dir.file("p.tbl")).find("\\int Total_PS_Number = 0\n"),
            std::string::npos);
  const TableData t = read_table(dir.file("p.tbl"));
  // An empty result is still a success: run expects exit status 0, and the added columns appear in
  // the header, once each.
  EXPECT_TRUE(t.rows.empty());
  EXPECT_EQ(t.names.back(), "Delta_XY");
  EXPECT_EQ(t.count("Global_X"), 1);
}

TEST(SkyflattenDecode, TablesOfItsOwn) {
  // 0x07 has no entry in the message table and shows the fallback text.
  const struct {
    int code;
    const char* message;
  } rows[] = {{0x03, "NOT_A_NUMBER"},    {0x04, "TABLE_LINK_ERR"}, {0x07, "Unknown error"},
              {0x08, "FITSOPEN_FAILED"}, {0x09, "DATA_READ_ERR"},  {0x20, "TABLE_READ"},
              {0x71, "MALLOC_FAILED"}};
  for (const auto& r : rows) {
    char text[64];
    skyflatten_decode_message(r.code, text, sizeof text);
    EXPECT_STREQ(text, r.message) << r.code;
  }
  char text[64];
  // Function and message codes have separate tables: 0x13 is PARSE_ARGS here but NO_ARGS as a
  // message.
  skyflatten_decode_fcnname(0x13, text, sizeof text);
  EXPECT_STREQ(text, "PARSE_ARGS");
}
