// planetosky end to end: the same grid given three ways, the columns it
// adds and replaces, narrowing of single-precision positions, in-place use.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frames/common/tests/source_fixture.h"
#include "frames/planetosky/planetosky.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

using skyweave::synth::LinearForm;
using skyweave::synth::read_text_file;
using skyweave::synth::TempDir;
using skyweave::testing::run_program;
using namespace srcconv_test;

namespace {

// The row order matters: source 1 lies on the reference pixel, so its RA and Dec come out as the
// grid's CRVAL, and source 2 has equal uncertainties with no cross term. The precision test picks
// these two by index. Source 3 brings in a negative cross term.
const std::vector<PixelSource> kSources = {
    {1, 100.5, 75.5, 0.3, 0.08, 0.12},
    {2, 3.25, 140.0, 0.2, 0.2, 0.0},
    {3, 190.75, 12.5, 0.05, 0.4, -0.1},
    {4, 400.0, -80.0, 0.1, 0.1, 0.05},  // far off the frame: still converted
};

// Runs planetosky as a separate program and parses the file it wrote. Calls that share a TempDir
// need different output names where an earlier result is still wanted.
TableData convert(const TempDir& dir, const std::string& frame, const std::string& in,
                  const std::string& out_name) {
  const std::string out = dir.file(out_name);
  auto r = run_program("planetosky", {"-r", frame, "-i", in, "-o", out});
  // ASSERT macros return without a value, so they cannot stand in a function that returns a table.
  // A failed run is therefore recorded with the program's output and the test goes on.
  EXPECT_EQ(r.exit_status, 0) << r.output;
  return read_table(out);
}

const std::vector<std::string> kSkyColumns = {"RA", "Delta_RA", "Dec", "Delta_Dec", "Delta_RAD"};

}  // namespace

// Writes one set of grid values as a GRF table, a CDELT/CROTA header and a CD header, converts the
// same sources through each, and then checks the shared answer against the WCS library called
// directly.
TEST(PlanetoskyTable, SameGridAsGrfTableCdeltHeaderAndCdHeaderGivesTheSameText) {
  for (const char* projection : {"TAN", "SIN"}) {
    SCOPED_TRACE(projection);
    // Declared inside the loop, so each projection gets its own directory and cannot pick up a
    // file left by the other one.
    TempDir dir;
    GridValues g;
    g.projtype = projection;
    const std::string in = write_pixel_table(dir, "src.tbl", kSources);
    const TableData grf = convert(dir, write_grf_table(dir, "grf.tbl", g), in, "a.tbl");
    const TableData cdelt =
        convert(dir, write_grid_frame(dir, "cdelt.fits", g, LinearForm::kCdeltCrota), in, "b.tbl");
    const TableData cd =
        convert(dir, write_grid_frame(dir, "cd.fits", g, LinearForm::kCd), in, "c.tbl");
    // Texts are compared, not numbers, so the three frame forms must agree to the last printed
    // digit in the uncertainties as well as the positions.
    for (const std::string& name : kSkyColumns) {
      EXPECT_EQ(grf.texts(name), cdelt.texts(name)) << name;
      EXPECT_EQ(grf.texts(name), cd.texts(name)) << name;
    }
    // The positions are those of the WCS library's own reading of the grid.
    auto wcs = grid_wcs(g);
    const auto ra = grf.values("RA"), dec = grf.values("Dec");
    // The table holds rounded text. An RA such as 1.50100000000e+02 has a last digit worth 1e-9
    // degrees, so rounding costs up to 5e-10, which the 1e-9 tolerance covers.
    for (std::size_t i = 0; i < kSources.size(); ++i) {
      double r, d;
      pix2wcs(wcs.get(), kSources[i].x, kSources[i].y, &r, &d);
      EXPECT_NEAR(ra[i], r, 1e-9);
      EXPECT_NEAR(dec[i], d, 1e-9);
    }
  }
}

TEST(PlanetoskyTable, AddsItsColumnsAfterTheInputsWithTheirPrecision) {
  TempDir dir;
  const std::string frame = write_grf_table(dir, "grf.tbl", GridValues{});
  const TableData t = convert(dir, frame, write_pixel_table(dir, "src.tbl", kSources), "o.tbl");
  const std::vector<std::string> names = {"srcid",   "X",         "Y",        "Delta_X",
                                          "Delta_Y", "Delta_XY",  "RA",       "Delta_RA",
                                          "Dec",     "Delta_Dec", "Delta_RAD"};
  EXPECT_EQ(t.names, names);
  // This one is an ASSERT because the lines below index rows 0 and 1, which must exist.
  ASSERT_EQ(t.rows.size(), kSources.size());
  EXPECT_EQ(t.texts("RA")[0], "1.50100000000e+02");  // the reference pixel: CRVAL1
  EXPECT_EQ(t.texts("Dec")[0], "6.00000000000e+01");
  // Seven significant digits of the uncertainties.
  EXPECT_EQ(t.texts("Delta_Dec")[1], "5.555556e-05");
}

// Dropping Delta_XY alone is enough to suppress the sky uncertainties. The two remaining input
// columns still pass through, and x and y keep their lower-case spelling in the output.
TEST(PlanetoskyTable, WithoutAllThreeUncertaintyColumnsOnlyPositionsAreAdded) {
  TempDir dir;
  const std::string frame = write_grf_table(dir, "grf.tbl", GridValues{});
  PixelTableForm form;
  form.delta_xy = false;
  form.x_name = "x";  // names are matched without regard to case
  form.y_name = "y";
  const TableData t = convert(dir, frame, write_pixel_table(dir, "s.tbl", kSources, form), "o.tbl");
  const std::vector<std::string> names = {"srcid", "x", "y", "Delta_X", "Delta_Y", "RA", "Dec"};
  EXPECT_EQ(t.names, names);
}

TEST(PlanetoskyTable, SinglePrecisionPositionsAreNarrowedBeforeTheConversion) {
  TempDir dir;
  const std::string frame = write_grf_table(dir, "grf.tbl", GridValues{});
  // As floats these become 1234.56787109375 and 987.654296875, shifts of about 1.9e-5 and 2.4e-5
  // px. That is small, yet large enough to show in the printed RA.
  const double x = 1234.56789012345, y = 987.654321098765;  // float steps of 1e-4 px
  PixelTableForm real_form;
  real_form.position_type = "real";
  real_form.uncertainties = false;
  // Copied from real_form, so the two forms differ in the position type and nothing else.
  PixelTableForm double_form = real_form;
  double_form.position_type = "double";
  const TableData r =
      convert(dir, frame, write_pixel_table(dir, "r.tbl", {{1, x, y}}, real_form), "r_o.tbl");
  // The reference case: the positions are already rounded to float but stored in double columns,
  // so no further narrowing can change them.
  const TableData narrowed = convert(
      dir, frame,
      write_pixel_table(dir, "n.tbl", {{1, double(float(x)), double(float(y))}}, double_form),
      "n_o.tbl");
  const TableData d =
      convert(dir, frame, write_pixel_table(dir, "d.tbl", {{1, x, y}}, double_form), "d_o.tbl");
  EXPECT_EQ(r.texts("RA"), narrowed.texts("RA"));
  EXPECT_EQ(r.texts("Dec"), narrowed.texts("Dec"));
  // Guards the two checks above. If full-precision input gave the same RA text, their equality
  // would say nothing about narrowing.
  EXPECT_NE(d.texts("RA"), narrowed.texts("RA"));
}

// Converts once with the first frame and feeds that output back with a second one. The result must
// match a direct conversion with the second frame in column order and sky values.
TEST(PlanetoskyTable, ARunOnItsOwnOutputReplacesTheSkyColumns) {
  TempDir dir;
  GridValues g;
  const std::string first_frame = write_grf_table(dir, "grf.tbl", g);
  // Moving CRVAL1 makes the two frames give different RA values, so sky columns left over from the
  // first run would be noticed.
  g.crval1 = 151.0;
  const std::string second_frame = write_grf_table(dir, "grf2.tbl", g);
  const std::string in = write_pixel_table(dir, "src.tbl", kSources);
  convert(dir, first_frame, in, "once.tbl");
  const TableData twice = convert(dir, second_frame, dir.file("once.tbl"), "twice.tbl");
  const TableData direct = convert(dir, second_frame, in, "direct.tbl");
  EXPECT_EQ(twice.names, direct.names);
  for (const std::string& name : kSkyColumns) {
    // A count of one shows that the old column was replaced and not joined by a second one of the
    // same name.
    EXPECT_EQ(twice.count(name), 1) << name;
    EXPECT_EQ(twice.texts(name), direct.texts(name)) << name;
  }
}

TEST(PlanetoskyTable, OutputNamingTheInputUpdatesItInPlace) {
  TempDir dir;
  const std::string frame = write_grf_table(dir, "grf.tbl", GridValues{});
  const std::string in = write_pixel_table(dir, "src.tbl", kSources);
  // The reference copy has to be made before the in-place run, which overwrites the input.
  const TableData expected = convert(dir, frame, in, "copy.tbl");
  auto r = run_program("planetosky", {"-r", frame, "-i", in, "-o", in});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const TableData updated = read_table(in);
  EXPECT_EQ(updated.names, expected.names);
  EXPECT_EQ(updated.rows, expected.rows);
}

// Function and message are looked up separately from the same code: 0x10 has a function but no
// message, 0x19 a message but no function, and 0x20 neither. A failed check prints the code in
// decimal, so 0x14 appears as 20.
TEST(PlanetoskyDecode, TablesAndTheKeptFitsMark) {
  const struct {
    int code;
    const char* function;
    const char* message;
  } rows[] = {
      {0x03, "INIT", "TABLE_WRITE"},
      {0x04, "GRF_UPDATE", "TABLE_READ"},
      {0x07, "REF_FRAME_READ", "BAD_KEYWORD_READ"},
      {0x08, "COMPUTE_RESULTS", "TABLE_LINK_ERR"},
      {0x09, "READ_DATA", "FITSOPEN_FAILED"},
      {0x10, "WRITE_DATA", "Unknown error"},
      {0x14, "READ_FITS", "REQ_ARGS_INCOMP"},
      {0x19, "Unknown function.", "MISSING_COLUMN in input GRFS "},
      {0x20, "Unknown function.", "Unknown error"},
  };
  for (const auto& r : rows) {
    char text[64];
    planetosky_decode_fcnname(r.code, text, sizeof text);
    EXPECT_STREQ(text, r.function) << r.code;
    planetosky_decode_message(r.code, text, sizeof text);
    EXPECT_STREQ(text, r.message) << r.code;
  }
  // A FITS-library status keeps its 0x1000 mark in the decoded message.
  ModuleStatus status{module_fits_code(0x14, 0x6C), 0};
  testing::internal::CaptureStdout();
  planetosky_error_handler(&status);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("planetosky Error Message      0x106c: Unknown error.\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("planetosky Error in Function  0x0014: READ_FITS.\n"), std::string::npos);
}
