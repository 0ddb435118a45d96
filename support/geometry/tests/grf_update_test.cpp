// The shared GRF update: keywords, missing-keyword report, rescaling and
// margin, the checks of the grid, the world-coordinate record and the
// rewritten GRF table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/geometry/grf_update.h"
#include "support/table/tarn.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

using skyweave::synth::masked_date_lines;
using skyweave::synth::read_text_file;
using skyweave::synth::TarnTableSpec;
using skyweave::synth::TempDir;
using skyweave::synth::write_tarn_table;

namespace {

// Keyword lines of a GRF table, by name (refgrid's spelling of the values).
using GrfLines = skyweave::synth::TarnKeywordLines;

// The nine keywords that a table must have, with no CTYPE or EQUINOX, so the tests built on it run
// on the defaults. CDELT1 is negative, which decides the sign that a usable PSIZE_1 must have.
// VerboseLinesInOrder expects the count of 9.
GrfLines base_grf() {
  return {{"CRVAL1", "\\real CRVAL1 = 150.100000"},  {"CRVAL2", "\\real CRVAL2 = 2.200000"},
          {"CRPIX1", "\\real CRPIX1 = 50.50"},       {"CRPIX2", "\\real CRPIX2 = 40.50"},
          {"CROTA2", "\\real CROTA2 = 12.30000"},    {"CDELT1", "\\real CDELT1 = -5.00000E-04"},
          {"CDELT2", "\\real CDELT2 = 5.00000E-04"}, {"NAXIS1", "\\int  NAXIS1 = 100"},
          {"NAXIS2", "\\int  NAXIS2 = 80"}};
}

// Keyed by name, the lines hold each keyword once. A repeated or unknown keyword goes in through
// extra, whose lines are added after the others, so a repeat there is the last one in the file.
// The file name is fixed: a second table in the same directory belongs after the first has been
// read.
std::string write_grf(const TempDir& dir, const GrfLines& lines,
                      const std::vector<std::string>& extra = {}) {
  TarnTableSpec spec = skyweave::synth::tarn_keyword_table(lines);
  for (const std::string& l : extra) spec.keyword_lines.push_back(l);
  return write_tarn_table(dir, "grid.tbl", spec);
}

// What one update hands back, including the keywords as read (kw) beside the grid after margin and
// rescaling (grid).
struct UpdateRun {
  ModuleStatus status;
  skyweave::WcsPtr grf;
  GrfKeywords kw;
  GrfGrid grid;
  std::string output;
};

void run_update(const std::string& in, const std::string& out, const GrfRequest& request,
                const GrfUpdateSpec& spec, UpdateRun* run, int verbose = 0) {
  run->status = ModuleStatus{0, verbose};
  testing::internal::CaptureStdout();
  grf_update(in.c_str(), out.c_str(), request, spec, &run->status, &run->grf, &run->kw, &run->grid);
  // The messages may still sit in the stdio buffer; without the flush the captured text could be
  // incomplete.
  std::fflush(stdout);
  run->output = testing::internal::GetCapturedStdout();
}

// A request for axis 1 and the axis it should give. The margin applies to both axes, so the second
// one is checked from it as well.
struct RescaleCase {
  const char* what;
  double psize1, ratio1;
  int margin;
  int naxis1;     // expected NAXIS1'; 0: the grid is refused
  double cdelt1;  // expected CDELT1'
  double crpix1;  // expected CRPIX1'
};

TEST(GrfUpdate, RescalesTheFirstAxisAndKeepsTheOther) {
  const std::vector<RescaleCase> cases = {
      {"unchanged", 0.0, 1.0, 0, 100, -0.0005, 50.5},
      {"ratio 2 halves the pixel", 0.0, 2.0, 0, 200, -0.00025, 100.5},
      {"ratio 0.5 doubles it", 0.0, 0.5, 0, 50, -0.001, 25.5},
      {"pixel size of the same sign", -0.001, 1.0, 0, 50, -0.001, 25.5},
      {"ratio wins over pixel size", -0.001, 2.0, 0, 200, -0.00025, 100.5},
      {"pixel size of the opposite sign gives -49: refused", 0.001, 1.0, 0, 0, 0.0, 0.0},
      {"pixel size so large the axis vanishes", -0.2, 1.0, 0, 0, 0.0, 0.0},
      {"ratio 0 is refused", 0.0, 0.0, 0, 0, 0.0, 0.0},
      {"margin before rescaling, CRPIX kept", 0.0, 2.0, 10, 240, -0.00025, 100.5},
  };
  for (const RescaleCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    GrfRequest request;
    request.rescale.psize[0] = c.psize1;
    request.rescale.ratio[0] = c.ratio1;
    request.margin = c.margin;
    UpdateRun run;
    run_update(write_grf(dir, base_grf()), "", request, grf_update_spec_tesswarp(), &run);
    // Sizes and increments are not compared for a refused grid; the code and the missing record
    // are what count.
    if (c.naxis1 == 0) {
      EXPECT_EQ(run.status.code, 0x04001A);
      EXPECT_EQ(run.grf, nullptr);
      continue;
    }
    ASSERT_EQ(run.status.code, 0) << run.output;
    ASSERT_NE(run.grf, nullptr);
    EXPECT_EQ(run.grid.naxis[0], c.naxis1);
    EXPECT_DOUBLE_EQ(run.grid.cdelt[0], c.cdelt1);
    EXPECT_DOUBLE_EQ(run.grid.crpix[0], c.crpix1);
    // The second axis gains the margin at both ends and nothing else, so its reference pixel and
    // increment can be compared exactly.
    EXPECT_EQ(run.grid.naxis[1], 80 + 2 * c.margin);
    EXPECT_EQ(run.grid.crpix[1], 40.5);
    EXPECT_EQ(run.grid.cdelt[1], 0.0005);
    // The record holds the grid used.
    EXPECT_EQ(run.grf->nxpix, c.naxis1);
    EXPECT_NEAR(run.grf->xinc, c.cdelt1, 1e-15);
    EXPECT_NEAR(run.grf->xrefpix, c.crpix1, 1e-12);
  }
}

TEST(GrfUpdate, TheLeftEdgeOfTheGridStaysOnTheSky) {
  TempDir dir;
  GrfRequest request;
  // The axes are rescaled in the two different ways at once: a ratio of 3 on the first, and on the
  // second a pixel size of 0.00025, which is half the table's and so a factor of 2.
  request.rescale.ratio[0] = 3.0;
  request.rescale.psize[1] = 0.00025;
  UpdateRun coarse, fine;
  const std::string path = write_grf(dir, base_grf());
  run_update(path, "", GrfRequest{}, grf_update_spec_tesswarp(), &coarse);
  run_update(path, "", request, grf_update_spec_tesswarp(), &fine);
  ASSERT_EQ(coarse.status.code, 0);
  ASSERT_EQ(fine.status.code, 0);
  // The corner (0.5, 0.5) of both grids is the same sky point.
  double ra1, dec1, ra2, dec2;
  // Pixel centres lie on whole numbers, so 0.5 is the outer edge of the first pixel. On axis 1 it
  // is (0.5 - 50.5) * -0.0005 = 0.025 degrees from the reference point in the coarse grid, and
  // (0.5 - 150.5) * -0.0005 / 3, again 0.025, in the fine one.
  pix2wcs(coarse.grf.get(), 0.5, 0.5, &ra1, &dec1);
  pix2wcs(fine.grf.get(), 0.5, 0.5, &ra2, &dec2);
  EXPECT_NEAR(ra1, ra2, 1e-9);
  EXPECT_NEAR(dec1, dec2, 1e-9);
  EXPECT_EQ(fine.grid.naxis[0], 300);
  EXPECT_EQ(fine.grid.naxis[1], 160);
}

TEST(GrfUpdate, DefaultAxisTypesAreReadByLibwcsLikeTheFullForm) {
  TempDir dir;
  UpdateRun short_form, full_form;
  run_update(write_grf(dir, base_grf()), "", GrfRequest{}, grf_update_spec_tesswarp(), &short_form);
  GrfLines typed = base_grf();
  typed["CTYPE1"] = "\\char CTYPE1 = RA---TAN";
  typed["CTYPE2"] = "\\char CTYPE2 = DEC--TAN";
  run_update(write_grf(dir, typed), "", GrfRequest{}, grf_update_spec_tesswarp(), &full_form);
  ASSERT_EQ(short_form.status.code, 0);
  ASSERT_EQ(full_form.status.code, 0);
  // The defaults are one dash shorter than the full form and are filled in as text, while
  // ctype1_given stays false. That flag is what later keeps a default out of the written table.
  EXPECT_EQ(short_form.kw.ctype1, "RA--TAN");
  EXPECT_EQ(short_form.kw.ctype2, "DEC-TAN");
  EXPECT_FALSE(short_form.kw.ctype1_given);
  // Both edges of the grid and a point between them, because a different projection would show
  // most clearly away from the reference pixel.
  for (double x : {0.5, 37.25, 100.5}) {
    for (double y : {0.5, 80.5}) {
      double ra1, dec1, ra2, dec2;
      pix2wcs(short_form.grf.get(), x, y, &ra1, &dec1);
      pix2wcs(full_form.grf.get(), x, y, &ra2, &dec2);
      EXPECT_NEAR(ra1, ra2, 1e-12);
      EXPECT_NEAR(dec1, dec2, 1e-12);
    }
  }
}

TEST(GrfUpdate, ReportsEveryMissingKeywordInOrder) {
  TempDir dir;
  GrfLines lines = base_grf();
  // The keywords are erased in another order than the one expected in the report, which follows
  // the reader's own sequence: CRPIX1, CDELT2, NAXIS2.
  for (const char* k : {"NAXIS2", "CRPIX1", "CDELT2"}) lines.erase(k);
  UpdateRun run;
  run_update(write_grf(dir, lines), dir.file("out.tbl"), GrfRequest{}, grf_update_spec_tesswarp(),
             &run);
  EXPECT_EQ(run.status.code, 0x040006);
  EXPECT_EQ(run.grf, nullptr);
  EXPECT_EQ(run.output,
            "Missing Keyword CRPIX1 in input GRF file\n"
            "Missing Keyword CDELT2 in input GRF file\n"
            "Missing Keyword NAXIS2 in input GRF file\n");
  EXPECT_FALSE(std::ifstream(dir.file("out.tbl")).good());
}

TEST(GrfUpdate, RefusesUnusableTables) {
  struct Case {
    const char* what;
    std::string name, line;  // keyword replaced
    int code;
  };
  // The first three fail the check of the grid's sizes and increments. The last has a usable grid
  // and fails later, when the world-coordinate record is made, hence its different code.
  const std::vector<Case> cases = {
      {"negative size in the table", "NAXIS1", "\\int NAXIS1 = -100", 0x04001A},
      {"size 0 in the table", "NAXIS2", "\\int NAXIS2 = 0", 0x04001A},
      {"increment 0", "CDELT1", "\\real CDELT1 = 0", 0x04001A},
      {"no WCS of the grid", "CRVAL1", "\\real CRVAL1 = 1e60", 0x040010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    GrfLines lines = base_grf();
    // Replaces the line of a keyword that is already present, so the table stays complete and the
    // missing-keyword check does not hide the one under test.
    lines[c.name] = c.line;
    UpdateRun run;
    run_update(write_grf(dir, lines), dir.file("out.tbl"), GrfRequest{}, grf_update_spec_tesswarp(),
               &run);
    EXPECT_EQ(run.status.code, c.code) << run.output;
    EXPECT_EQ(run.grf, nullptr);
    EXPECT_FALSE(std::ifstream(dir.file("out.tbl")).good()) << "no grid, no output table";
  }
}

TEST(GrfUpdate, ReportsTablesThatCannotBeOpened) {
  TempDir dir;
  UpdateRun missing, out_fails;
  run_update(dir.file("none.tbl"), "", GrfRequest{}, grf_update_spec_tessshape(), &missing);
  EXPECT_EQ(missing.status.code, 0x040011);
  EXPECT_EQ(missing.output,
            " read_grf_input table error: open ifile = " + dir.file("none.tbl") + "\n");
  // The parent directory does not exist, so opening the output fails. That happens after the
  // record is made, so the caller gets both an error code and a grid.
  const std::string out = dir.file("no/such/dir/out.tbl");
  run_update(write_grf(dir, base_grf()), out, GrfRequest{}, grf_update_spec_tessshape(),
             &out_fails);
  EXPECT_EQ(out_fails.status.code, 0x040011);
  EXPECT_NE(out_fails.output.find(" read_grf_output table error: open ofile = " + out + "\n"),
            std::string::npos);
  EXPECT_NE(out_fails.grf, nullptr) << "the grid itself was made";
}

TEST(GrfUpdate, WritesTheGridUsedInTheSecondLayout) {
  TempDir dir;
  GrfLines lines = base_grf();
  lines["EQUINOX"] = "\\int  EQUINOX = 1950";
  lines["CTYPE1"] = "\\char CTYPE1 = RA---TAN";
  // A repeated keyword keeps its last value; unknown keywords are ignored.
  const std::string in =
      write_grf(dir, lines, {"\\real CRVAL1 = 150.25", "\\char COORDINATE_SYSTEM = B1950"});
  GrfRequest request;
  request.rescale.ratio[0] = 2.0;
  UpdateRun run;
  run_update(in, dir.file("out.tbl"), request, grf_update_spec_tesswarp(), &run);
  ASSERT_EQ(run.status.code, 0) << run.output;
  // CRVAL1 has the later value 150.25, and the unknown COORDINATE_SYSTEM is not copied. CTYPE1 is
  // written because the table gave it; CTYPE2 was defaulted and gets no line. The ratio of 2 shows
  // in NAXIS1, CRPIX1 and CDELT1.
  const std::vector<std::string> expected = {
      "\\char comment = Output from Tesswarp",
      "\\char Date-Time = <date>",
      "\\char PROJTYPE = 'TAN'",
      "\\real  CRVAL1 = 150.250000",
      "\\real  CRVAL2 = 2.200000",
      "\\real  CRPIX1 = 100.500000",
      "\\real  CRPIX2 = 40.500000",
      "\\real  CROTA2 = 12.300000",
      "\\int   NAXIS1 = 200",
      "\\int   NAXIS2 = 80",
      "\\real  CDELT1 = -0.000250000",
      "\\real  CDELT2 =  0.000500000",
      "\\char CTYPE1 = \"RA---TAN\"",
      "\\int  EQUINOX = 1950",
  };
  EXPECT_EQ(masked_date_lines(read_text_file(dir.file("out.tbl"))), expected);

  // Read back by the same reader it is the same grid, and it is a table
  // of keyword lines only.
  ModuleStatus status;
  GrfKeywords back;
  int h = -1;
  // On success the table is left open and its handle is returned in h, which the checks below use
  // before closing it.
  ASSERT_TRUE(grf_read_keywords(dir.file("out.tbl").c_str(), false, &back, &status, &h));
  TblFileInfo* info = nullptr;
  ASSERT_EQ(tbl_fileinfo(h, &info), 0);
  EXPECT_EQ(info->ncols, 0);
  int rows = -1;
  tbl_numcheck(h, &rows);
  EXPECT_EQ(rows, 0);
  tbl_close(h);
  EXPECT_EQ(back.naxis1, 200);
  EXPECT_EQ(back.crpix1, 100.5);
  // Nine decimals are enough to hold this increment, so the value read back is exactly equal.
  EXPECT_EQ(back.cdelt1, -0.00025);
  EXPECT_EQ(back.equinox, 1950);
  EXPECT_EQ(back.projtype, "TAN");
  EXPECT_TRUE(back.ctype1_given);
  EXPECT_FALSE(back.ctype2_given);
}

// Calls the text builder directly, without a table or a file. No keyword is marked as given here,
// so a CTYPE or EQUINOX line can come only from the layout: ctype_always writes the default types,
// while the default layout leaves them out.
TEST(GrfUpdate, LayoutVariants) {
  GrfKeywords kw;
  kw.naxis1 = 10;
  kw.naxis2 = 20;
  GrfGrid grid;
  grid.naxis[0] = 10;
  grid.naxis[1] = 20;
  GrfOutLayout flag_layout;
  flag_layout.writer = "Tesswarp";
  flag_layout.quote_projtype = false;
  flag_layout.ctype_always = true;
  const std::string text = grf_out_text(kw, grid, flag_layout);
  EXPECT_NE(text.find("\\char PROJTYPE = TAN\n"), std::string::npos);
  EXPECT_NE(text.find("\\char CTYPE1 = \"RA--TAN\"\n\\char CTYPE2 = \"DEC-TAN\"\n"),
            std::string::npos);
  EXPECT_EQ(text.find("EQUINOX"), std::string::npos);
  const std::string plain = grf_out_text(kw, grid, GrfOutLayout{});
  EXPECT_EQ(plain.find("CTYPE"), std::string::npos);
  // The date line is the 24-character calendar form with its newline.
  const std::string date = grf_date_time_text();
  EXPECT_EQ(date.size(), 25u);
  EXPECT_EQ(date.back(), '\n');
}

TEST(GrfUpdate, VerboseLinesInOrder) {
  TempDir dir;
  GrfRequest request;
  request.margin = 5;
  request.rescale.ratio[1] = 2.0;
  UpdateRun run;
  run_update(write_grf(dir, base_grf()), dir.file("o.tbl"), request, grf_update_spec_tessshape(),
             &run, 1);
  ASSERT_EQ(run.status.code, 0);
  // The margin of 5 makes 100 x 80 into 110 x 90. The header then shows CRPIX2 after the ratio of
  // 2, 40 * 2 + 0.5 = 80.5, beside CDELT2 and NAXIS2 as they were before it.
  const std::vector<std::string> in_order = {
      " grf_updat_table: GRF input filename = ",
      " Number of keywords = 9\n",
      "margin added nx ny 110 90 \n",
      "grf_update: input pixsize = 0.000000 0.000000 pixratio = 1.000000 2.000000  \n",
      "GRF input header: \nCTYPE  = [TAN] \nCRVAL1 = 150.100000 \nCRVAL2 = 2.200000 \n"
      "CRPIX1 = 50.500000 \nCRPIX2 = 80.500000 \nCDELT1 = -0.000500 \nCDELT2 = 0.000500 \n"
      "NAXIS1 = 110 \nNAXIS2 = 90 \nCTYPE1 = [RA--TAN] \nCTYPE2 = [DEC-TAN] \n",
      " grf_updat_table: GRF output filename = ",
  };
  std::size_t at = 0;
  for (const std::string& fragment : in_order) {
    // Each search starts where the previous match ended, so the fragments must appear in this
    // order. Other text between them is allowed, which lets the file paths go unchecked.
    const std::size_t found = run.output.find(fragment, at);
    ASSERT_NE(found, std::string::npos) << fragment << "\nin\n" << run.output;
    at = found + fragment.size();
  }
}

}  // namespace
