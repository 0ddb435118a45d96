// The twins' GRF update: the rescale cases, the failures and both GRF_OUT
// layouts, run once for each module through its preset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "reproject/common/twin_front.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

using skyweave::synth::masked_date_lines;
using skyweave::synth::read_text_file;
using skyweave::synth::TempDir;

namespace {

using GrfLines = skyweave::synth::TarnKeywordLines;

// Lines are keyed by keyword so that a test can erase or replace one by name. The reference pixel
// is the grid's centre: (100 + 1) / 2 = 50.5 and (80 + 1) / 2 = 40.5.
GrfLines base_grf() {
  return {{"CRVAL1", "\\real CRVAL1 = 359.9876543"}, {"CRVAL2", "\\real CRVAL2 = -12.5"},
          {"CRPIX1", "\\real CRPIX1 = 50.5"},        {"CRPIX2", "\\real CRPIX2 = 40.5"},
          {"CROTA2", "\\real CROTA2 = 17.0"},        {"CDELT1", "\\real CDELT1 = -0.0003"},
          {"CDELT2", "\\real CDELT2 = 0.0003"},      {"NAXIS1", "\\int  NAXIS1 = 100"},
          {"NAXIS2", "\\int  NAXIS2 = 80"}};
}

// Holds the results of one update. An empty out_text means that GRF_OUT was not written, which is
// how the refused cases are checked.
struct UpdateRun {
  ModuleStatus status;
  skyweave::WcsPtr grf;
  std::string out_text, printed;
};

// Writes the keyword lines as a table, runs one module's update on it and collects status, GRF,
// output file and printed text. Failures are returned in the status and not asserted here, so
// callers can test refusals as well.
UpdateRun run_update(Twin twin, const TempDir& dir, const GrfLines& lines, const TwinGrid& grid,
                     int verbose = 0) {
  TwinFiles files{};
  const std::string in = skyweave::synth::write_tarn_table(
      dir, "grid.tbl", skyweave::synth::tarn_keyword_table(lines));
  const std::string out = dir.file(twin == Twin::kTesscast ? "cast.tbl" : "flag.tbl");
  std::snprintf(files.grf_in, kTwinName, "%s", in.c_str());
  std::snprintf(files.grf_out, kTwinName, "%s", out.c_str());
  // Some tests run the same module twice in one directory. Without this, a file left by the
  // earlier run could be read as the output of a run that wrote none.
  std::remove(out.c_str());
  UpdateRun r;
  r.status.verbose = verbose;
  testing::internal::CaptureStdout();
  twin_grf_update(twin, &files, &grid, &r.status, &r.grf);
  std::fflush(stdout);
  r.printed = testing::internal::GetCapturedStdout();
  // Opened only to see whether the file exists, so that read_text_file is not called for a refused
  // run.
  if (std::FILE* f = std::fopen(out.c_str(), "r")) {
    std::fclose(f);
    r.out_text = read_text_file(out);
  }
  return r;
}

const Twin kBoth[] = {Twin::kTesscast, Twin::kTesswarpflag};

// In the cases below a pixel size of 0 and a ratio of 1 ask for no change of that axis.
struct RescaleCase {
  const char* what;
  float psize1, psize2, ratio1;
  int naxis1, naxis2;     // expected; 0: refused with 0x4001A
  double cdelt1, crpix1;  // expected axis 1
};

TEST(TwinGrfUpdate, RescaleCasesForBothModules) {
  // Ratio 3 gives 100 * 3 = 300 pixels of -0.0003 / 3 = -0.0001, and the reference pixel scales
  // about the grid's edge at 0.5: (50.5 - 0.5) * 3 + 0.5 = 150.5. A pixel size of -0.0006 halves
  // the axis to 50 pixels, with the reference at about 25.5. A size of -1 would leave 100 * 0.0003
  // = 0.03 pixels and is refused, as is a size whose sign differs from the table's CDELT.
  const std::vector<RescaleCase> cases = {
      {"ratio 3", 0.0f, 0.0f, 3.0f, 300, 80, -0.0001, 150.5},
      {"ratio wins over pixel size", -0.0006f, 0.0f, 3.0f, 300, 80, -0.0001, 150.5},
      // The pixel size is single precision, widened for the arithmetic.
      {"pixel size alone keeps axis 2", -0.0006f, 0.0f, 1.0f, 50, 80, static_cast<double>(-0.0006f),
       50.0 * -0.0003 / static_cast<double>(-0.0006f) + 0.5},
      {"huge pixel size", -1.0f, 0.0f, 1.0f, 0, 0, 0.0, 0.0},
      {"pixel size of the other sign", 0.0003f, 0.0f, 1.0f, 0, 0, 0.0, 0.0},
      {"other sign on axis 2", 0.0f, -0.0003f, 1.0f, 0, 0, 0.0, 0.0},
  };
  for (Twin twin : kBoth) {
    for (const RescaleCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (twin == Twin::kTesscast ? " tesscast" : " flag"));
      TempDir dir;
      TwinGrid grid;
      grid.psize_1 = c.psize1;
      grid.psize_2 = c.psize2;
      grid.ratio_1 = c.ratio1;
      const UpdateRun r = run_update(twin, dir, base_grf(), grid);
      // A refusal must leave nothing behind: no GRF handed back and no output file, besides the
      // code.
      if (c.naxis1 == 0) {
        EXPECT_EQ(r.status.code, 0x4001A);
        EXPECT_EQ(r.grf, nullptr);
        EXPECT_TRUE(r.out_text.empty());
        continue;
      }
      ASSERT_EQ(r.status.code, 0);
      // Stops the test before the pointer is followed in the checks below.
      ASSERT_NE(r.grf, nullptr);
      EXPECT_EQ(static_cast<int>(r.grf->nxpix), c.naxis1);
      EXPECT_EQ(static_cast<int>(r.grf->nypix), c.naxis2);
      EXPECT_NEAR(r.grf->xinc, c.cdelt1, 1e-12);
      EXPECT_NEAR(r.grf->yinc, 0.0003, 1e-12);  // axis 2 unchanged
      EXPECT_NEAR(r.grf->xrefpix, c.crpix1, 1e-9);
      EXPECT_NEAR(r.grf->yrefpix, 40.5, 1e-9);
    }
  }
}

TEST(TwinGrfUpdate, MissingKeywordsAndEquinox) {
  for (Twin twin : kBoth) {
    TempDir dir;
    GrfLines lines = base_grf();
    lines.erase("CRPIX2");
    lines.erase("CROTA2");
    lines.erase("NAXIS1");
    // One run names all three missing keywords before it fails, so the update must not stop at the
    // first. The expected text also fixes their order.
    const UpdateRun missing = run_update(twin, dir, lines, TwinGrid{});
    EXPECT_EQ(missing.status.code, 0x40006);
    EXPECT_EQ(missing.printed,
              "Missing Keyword CRPIX2 in input GRF file\n"
              "Missing Keyword CROTA2 in input GRF file\n"
              "Missing Keyword NAXIS1 in input GRF file\n");
    lines = base_grf();
    lines["EQUINOX"] = "\\int EQUINOX = 1950";
    const UpdateRun b1950 = run_update(twin, dir, lines, TwinGrid{});
    ASSERT_EQ(b1950.status.code, 0);
    const std::vector<std::string> out = masked_date_lines(b1950.out_text);
    ASSERT_FALSE(out.empty());
    // The table's line has one space after \int and this one has two, so the line was written anew
    // and not copied. It comes last, after any CTYPE lines; the layouts in the next test, whose
    // tables have no EQUINOX, end without it.
    EXPECT_EQ(out.back(), "\\int  EQUINOX = 1950");
  }
}

// GRF_OUT line by line: tesscast quotes PROJTYPE and writes CTYPE lines only
// when the table had them; tesswarpflag writes PROJTYPE bare and both
// CTYPE lines always.
TEST(TwinGrfUpdate, OutputLayoutsWithAndWithoutCtypes) {
  const std::vector<std::string> head = {"\\char comment = Output from Tesswarp",
                                         "\\char Date-Time = <date>"};
  // The values after a ratio of 3 on axis 1, in the decimals of the output: six for most reals, so
  // 359.9876543 becomes 359.987654, and nine for CDELT, where a positive value has a blank in the
  // sign's place.
  const std::vector<std::string> body = {
      "\\real  CRVAL1 = 359.987654",  "\\real  CRVAL2 = -12.500000",
      "\\real  CRPIX1 = 150.500000",  "\\real  CRPIX2 = 40.500000",
      "\\real  CROTA2 = 17.000000",   "\\int   NAXIS1 = 300",
      "\\int   NAXIS2 = 80",          "\\real  CDELT1 = -0.000100000",
      "\\real  CDELT2 =  0.000300000"};
  struct Case {
    Twin twin;
    bool with_ctypes;
    const char* projtype;
    std::vector<std::string> ctypes;
  };
  // Without CTYPEs in the table tesswarpflag writes RA--TAN and DEC-TAN, one dash shorter than the
  // names passed through from a table. Passed-through names change from single to double quotes.
  const std::vector<Case> cases = {
      {Twin::kTesscast, false, "\\char PROJTYPE = 'TAN'", {}},
      {Twin::kTesscast,
       true,
       "\\char PROJTYPE = 'TAN'",
       {"\\char CTYPE1 = \"RA---TAN\"", "\\char CTYPE2 = \"DEC--TAN\""}},
      {Twin::kTesswarpflag,
       false,
       "\\char PROJTYPE = TAN",
       {"\\char CTYPE1 = \"RA--TAN\"", "\\char CTYPE2 = \"DEC-TAN\""}},
      {Twin::kTesswarpflag,
       true,
       "\\char PROJTYPE = TAN",
       {"\\char CTYPE1 = \"RA---TAN\"", "\\char CTYPE2 = \"DEC--TAN\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projtype + std::string(c.with_ctypes ? " with CTYPE" : " without"));
    TempDir dir;
    GrfLines lines = base_grf();
    if (c.with_ctypes) {
      lines["CTYPE1"] = "\\char CTYPE1 = 'RA---TAN'";
      lines["CTYPE2"] = "\\char CTYPE2 = 'DEC--TAN'";
    }
    TwinGrid grid;
    grid.ratio_1 = 3.0f;
    const UpdateRun r = run_update(c.twin, dir, lines, grid);
    ASSERT_EQ(r.status.code, 0);
    // The parts are joined in file order and compared as a whole, so an extra, missing or moved
    // line fails the case.
    std::vector<std::string> want = head;
    want.push_back(c.projtype);
    want.insert(want.end(), body.begin(), body.end());
    want.insert(want.end(), c.ctypes.begin(), c.ctypes.end());
    EXPECT_EQ(masked_date_lines(r.out_text), want);
  }
}

// The verbose dumps: tesscast's block once after the rescaling, with the
// CTYPE lines; tesswarpflag's table block before it and the new grid after.
TEST(TwinGrfUpdate, VerboseDumps) {
  TempDir dir;
  TwinGrid grid;
  grid.ratio_1 = 3.0f;
  const UpdateRun cast = run_update(Twin::kTesscast, dir, base_grf(), grid, 1);
  // The dump comes after the rescaling, so it shows 150.5 and not the table's 50.5.
  EXPECT_NE(cast.printed.find("CRPIX1 = 150.500000 \n"), std::string::npos);
  EXPECT_NE(cast.printed.find("CTYPE1 = [RA--TAN] \n"), std::string::npos);
  EXPECT_EQ(cast.printed.find("GRF output header"), std::string::npos);
  const UpdateRun flag = run_update(Twin::kTesswarpflag, dir, base_grf(), grid, 1);
  const std::size_t in = flag.printed.find("GRF input header: \n");
  const std::size_t pix = flag.printed.find("grf_update: input pixsize");
  const std::size_t out = flag.printed.find(
      "GRF output header: \nCDELT1 = -0.000100 \nCDELT2 = 0.000300 \nNAXIS1 = 300 \n"
      "NAXIS2 = 80 \n");
  // Both positions must be real before they are compared. A missing "input pixsize" line needs no
  // check of its own: npos is the largest size_t, so pix < out would fail.
  ASSERT_NE(in, std::string::npos);
  ASSERT_NE(out, std::string::npos);
  EXPECT_LT(in, pix);
  EXPECT_LT(pix, out);
  // The table's own 50.5, not 150.5, shows that this block is printed from the input before the
  // rescaling.
  EXPECT_NE(flag.printed.find("CRPIX1 = 50.500000 \n"), std::string::npos);
  EXPECT_EQ(flag.printed.find("CTYPE1 = ["), std::string::npos);
}

}  // namespace
