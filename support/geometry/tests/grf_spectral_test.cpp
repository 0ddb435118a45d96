// The GRF update of a spectral grid: the grid of the run and the grid
// written, with and without cubic convolution's own resampling; the slit
// keywords and the per-frame rows; the frame-count checks; the second-pass
// grid; and the table that the specgrid program writes, read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/geometry/grf_spectral.h"
#include "synth/slit_exposures.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

using skyweave::synth::masked_date_lines;
using skyweave::synth::read_text_file;
using skyweave::synth::TarnColumnSpec;
using skyweave::synth::TarnRow;
using skyweave::synth::TarnTableSpec;
using skyweave::synth::TempDir;
using skyweave::synth::write_tarn_table;
using skyweave::testing::run_program;

namespace {

// Keyword lines of a spectral GRF table by name, in the spelling of the
// specgrid program (CTYPEs quoted with a trailing blank, INPUT_N too).
using GrfLines = skyweave::synth::TarnKeywordLines;

// The lines are kept by keyword name, so a test can erase one before the table is written. There
// are 15 entries, and VerboseLinesInOrder expects that very count in the printed text, so adding
// or dropping one here changes that test too. Only INPUT_N varies with the argument.
GrfLines spectral_keywords(int input_n = 3) {
  return {{"CRVAL1", "\\real  CRVAL1 = 0.000000"},
          {"CRVAL2", "\\real  CRVAL2 = 7.500000"},
          {"CRPIX1", "\\real  CRPIX1 = 61.500000"},
          {"CRPIX2", "\\real  CRPIX2 = 4.500000"},
          {"CROTA2", "\\real  CROTA2 = 0.000000"},
          {"RA_SLT", "\\real  RA_SLT = 10.001500"},
          {"DEC_SLT", "\\real  DEC_SLT = 0.005100"},
          {"ROT_SLT", "\\real  ROT_SLT = -16.389540"},
          {"NAXIS1", "\\int   NAXIS1 = 121"},
          {"NAXIS2", "\\int   NAXIS2 = 8"},
          {"CDELT1", "\\real  CDELT1 =  0.000500000"},
          {"CDELT2", "\\real  CDELT2 =  0.020000000"},
          {"CTYPE1", "\\char  CTYPE1 = \"ANGLE\" "},
          {"CTYPE2", "\\char  CTYPE2 = \"WAVELEN\" "},
          {"INPUT_N", "\\int   INPUT_N = " + std::to_string(input_n) + " "}};
}

// The row order is the order expected in GrfSpectral::crval1. FrameCountMustMatchTheTable takes
// its rows from the front of this list, so a case there can ask for three rows at most.
const std::vector<std::string> kOffsets = {"-0.005316", "0.005316", "0.000000"};

// The table: keyword lines, the names row of the three columns (no type
// row) and one row per offset.
std::string write_spectral(const TempDir& dir, const GrfLines& lines,
                           const std::vector<std::string>& offsets = kOffsets,
                           bool with_columns = true) {
  TarnTableSpec spec = skyweave::synth::tarn_keyword_table(lines);
  // With with_columns false the file holds keyword lines alone. That differs from an empty offsets
  // list, which still writes the names row: the first is refused as a missing crval1 column
  // (0x04001E), the second as too few rows for the frames (0x040004).
  if (with_columns) {
    spec.columns = {TarnColumnSpec("input_id", 10), TarnColumnSpec("crval1", 11),
                    TarnColumnSpec("delta", 10)};
    for (std::size_t k = 0; k < offsets.size(); ++k) {
      // input_id counts from 1, while the verbose output of the update numbers the same rows from
      // 0.
      spec.rows.push_back(TarnRow{std::to_string(k + 1), offsets[k], "1.00e-17"});
    }
  }
  return write_tarn_table(dir, "spec.tbl", spec);
}

// Everything one update hands back. The parts are filled independently: after a frame-count
// mismatch grf and sp are still set beside a nonzero code, while a refused grid leaves grf null.
struct SpectralRun {
  ModuleStatus status;
  skyweave::WcsPtr grf;
  GrfSpectral sp;
  std::string output;
};

// Runs the update with standard output captured, so that a test can compare messages as well as
// results. The results go through a pointer because the tests read them after failures too.
void run_spectral(const std::string& in, const std::string& out, const GrfSpectralRequest& request,
                  SpectralRun* run, int verbose = 0) {
  // The status must start at 0, because the update does nothing when it is handed an earlier
  // error. The test of that inherited status therefore calls grf_spectral_update itself.
  run->status = ModuleStatus{0, verbose};
  testing::internal::CaptureStdout();
  grf_spectral_update(in.c_str(), out.c_str(), request, &run->status, &run->grf, &run->sp);
  // Text still held in the stdio buffer would be missing from the capture, so it is flushed before
  // the capture ends.
  std::fflush(stdout);
  run->output = testing::internal::GetCapturedStdout();
}

// Sets the rescaling of axis 1 only, which is index 0. A pixel size of 0 with a ratio of 1 leaves
// the grid as it is; a test that rescales the wavelength axis sets ratio[1] afterwards.
GrfSpectralRequest request_of(bool method4, int frames, double psize1 = 0.0, double ratio1 = 1.0) {
  GrfSpectralRequest r;
  r.method4 = method4;
  r.num_frames = frames;
  r.rescale.psize[0] = psize1;
  r.rescale.ratio[0] = ratio1;
  return r;
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// Counts occurrences, so that a test can require a keyword line exactly once and notice a repeated
// one. The search resumes one character after each hit, which means overlapping matches count as
// well.
int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// Compares the world-coordinate record with a grid, axis 1 being index 0. The null check leaves
// only this helper, and the calling test carries on after it.
void expect_record_is(const WorldCoor* w, const GrfGrid& g) {
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->nxpix, g.naxis[0]);
  EXPECT_EQ(w->nypix, g.naxis[1]);
  EXPECT_DOUBLE_EQ(w->xrefpix, g.crpix[0]);
  EXPECT_DOUBLE_EQ(w->yrefpix, g.crpix[1]);
  EXPECT_DOUBLE_EQ(w->xinc, g.cdelt[0]);
  EXPECT_DOUBLE_EQ(w->yinc, g.cdelt[1]);
}

// One rescaling request with its two expected grids. Without method4 both are the rescaled grid;
// with it the run keeps the table's grid and just the written one is rescaled.
struct GridCase {
  const char* what;
  bool method4;
  double psize1, ratio1, ratio2;
  GrfGrid run;  // the grid of the run
  GrfGrid out;  // the grid written to GRF_OUT
};

GrfGrid grid(int n1, int n2, double p1, double p2, double d1, double d2) {
  GrfGrid g;
  g.naxis[0] = n1;
  g.naxis[1] = n2;
  g.crpix[0] = p1;
  g.crpix[1] = p2;
  g.cdelt[0] = d1;
  g.cdelt[1] = d2;
  return g;
}

TEST(GrfSpectral, RunGridAndWrittenGridWithAndWithoutCubicConvolution) {
  // The expected grids follow from a factor f on axis 1: size * f, increment / f and (CRPIX - 0.5)
  // * f + 0.5, which keeps the outer edge of the first pixel in place. For f = 2 that is 242,
  // 0.00025 and 61 * 2 + 0.5 = 122.5. A pixel size of 0.001 means f = 0.0005 / 0.001 = 0.5, giving
  // 60.5 rounded to 61 columns and CRPIX1 = 31.0.
  const GrfGrid table = grid(121, 8, 61.5, 4.5, 0.0005, 0.02);
  const GrfGrid doubled = grid(242, 8, 122.5, 4.5, 0.00025, 0.02);
  const GrfGrid halved = grid(61, 8, 31.0, 4.5, 0.001, 0.02);
  const std::vector<GridCase> cases = {
      {"method 1, no change", false, 0.0, 1.0, 1.0, table, table},
      {"method 1, RATIO_1 2 rescales the run's grid", false, 0.0, 2.0, 1.0, doubled, doubled},
      {"method 1, RATIO_2 2 rescales the wavelength axis", false, 0.0, 1.0, 2.0,
       grid(121, 16, 61.5, 8.5, 0.0005, 0.01), grid(121, 16, 61.5, 8.5, 0.0005, 0.01)},
      {"method 4, no change", true, 0.0, 1.0, 1.0, table, table},
      {"method 4, RATIO_1 2 only in GRF_OUT", true, 0.0, 2.0, 1.0, table, doubled},
      {"method 4, PSIZE_1 0.001 only in GRF_OUT", true, 0.001, 1.0, 1.0, table, halved},
      {"method 4, RATIO_1 wins over PSIZE_1", true, 0.001, 2.0, 1.0, table, doubled},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    GrfSpectralRequest request = request_of(c.method4, 3, c.psize1, c.ratio1);
    // Index 1 is the wavelength axis. A ratio of 2 turns its 8 rows into 16 and its reference
    // pixel into 4 * 2 + 0.5 = 8.5.
    request.rescale.ratio[1] = c.ratio2;
    SpectralRun run;
    run_spectral(write_spectral(dir, spectral_keywords()), dir.file("out.tbl"), request, &run);
    ASSERT_EQ(run.status.code, 0) << run.output;
    EXPECT_EQ(run.output, "");
    for (int a = 0; a < 2; ++a) {
      EXPECT_EQ(run.sp.grid.naxis[a], c.run.naxis[a]);
      EXPECT_DOUBLE_EQ(run.sp.grid.crpix[a], c.run.crpix[a]);
      EXPECT_DOUBLE_EQ(run.sp.grid.cdelt[a], c.run.cdelt[a]);
    }
    // The record has to follow the grid of the run. In the method 4 cases with a rescaling it
    // therefore differs from the table checked below.
    expect_record_is(run.grf.get(), c.run);
    EXPECT_DOUBLE_EQ(run.grf->xref, 0.0);
    EXPECT_DOUBLE_EQ(run.grf->yref, 7.5);
    EXPECT_STREQ(run.grf->ptype, "SED");
    const std::string out = read_text_file(dir.file("out.tbl"));
    char line[96];
    // The written grid is checked as text, in the output's own formats. The newline closes each
    // pattern, so a size of 61 cannot match 610, and the width of 12 puts a second blank before a
    // positive CDELT1.
    std::snprintf(line, sizeof line, "\\int   NAXIS1 = %d\n", c.out.naxis[0]);
    EXPECT_NE(out.find(line), std::string::npos) << out;
    std::snprintf(line, sizeof line, "\\real  CRPIX1 = %f\n", c.out.crpix[0]);
    EXPECT_NE(out.find(line), std::string::npos) << out;
    std::snprintf(line, sizeof line, "\\real  CDELT1 = %12.9f\n", c.out.cdelt[0]);
    EXPECT_NE(out.find(line), std::string::npos) << out;
    std::snprintf(line, sizeof line, "\\int   NAXIS2 = %d\n", c.out.naxis[1]);
    EXPECT_NE(out.find(line), std::string::npos) << out;
  }
}

TEST(GrfSpectral, KeepsTheSlitTheAxisTypesAndOneValuePerFrame) {
  TempDir dir;
  SpectralRun run;
  run_spectral(write_spectral(dir, spectral_keywords()), "", request_of(true, 3), &run);
  ASSERT_EQ(run.status.code, 0) << run.output;
  // The table spells the axis types in double quotes with a trailing blank; the values kept must
  // be the bare words.
  EXPECT_EQ(run.sp.kw.projtype, "SED");
  EXPECT_EQ(run.sp.kw.ctype1, kGrfSpectralCtype1);
  EXPECT_EQ(run.sp.kw.ctype2, kGrfSpectralCtype2);
  EXPECT_DOUBLE_EQ(run.sp.kw.ra_slt, 10.0015);
  EXPECT_DOUBLE_EQ(run.sp.kw.dec_slt, 0.0051);
  EXPECT_DOUBLE_EQ(run.sp.kw.rot_slt, -16.38954);
  EXPECT_EQ(run.sp.kw.input_n, 3);
  // Exact comparison is intended: the same decimal text read as a double gives the same value as
  // the literal here. The order is that of the rows.
  EXPECT_EQ(run.sp.crval1, (std::vector<double>{-0.005316, 0.005316, 0.0}));
  // The table has no EQUINOX line, so 2000 is the value used when none is given.
  EXPECT_EQ(run.grf->epoch, 2000.0);
  EXPECT_EQ(run.grf->equinox, 2000.0);
}

TEST(GrfSpectral, WritesTheRescaledGridWithTheSlitLinesAndNoRows) {
  TempDir dir;
  SpectralRun run;
  run_spectral(write_spectral(dir, spectral_keywords()), dir.file("out.tbl"),
               request_of(true, 3, 0.001), &run);
  ASSERT_EQ(run.status.code, 0) << run.output;
  // The whole file is compared, so an extra line fails as much as a missing one. INPUT_N and the
  // three columns of the input are absent from the output, while the slit lines are carried over.
  // The pixel size of 0.001 gives the 61 columns and CRPIX1 of 31.
  const std::vector<std::string> expected = {
      "\\char comment = Output from Tesswarp",
      "\\char Date-Time = <date>",
      "\\char PROJTYPE = 'SED'",
      "\\real  CRVAL1 = 0.000000",
      "\\real  CRVAL2 = 7.500000",
      "\\real  CRPIX1 = 31.000000",
      "\\real  CRPIX2 = 4.500000",
      "\\real  CROTA2 = 0.000000",
      "\\int   NAXIS1 = 61",
      "\\int   NAXIS2 = 8",
      "\\real  CDELT1 =  0.001000000",
      "\\real  CDELT2 =  0.020000000",
      "\\char CTYPE1 = \"ANGLE\"",
      "\\char CTYPE2 = \"WAVELEN\"",
      "\\real RA_SLT = 10.001500",
      "\\real DEC_SLT = 0.005100",
      "\\real ROT_SLT = -16.389540",
  };
  EXPECT_EQ(masked_date_lines(read_text_file(dir.file("out.tbl"))), expected);
}

// A frame count set against the two counts a table carries: its INPUT_N keyword and its rows.
struct CountCase {
  const char* what;
  int input_n;  // -1: no INPUT_N line
  int frames;
  int rows;
  bool refused;
};

// INPUT_N has to equal the number of frames, and there must be at least one row per frame. Two
// frames with INPUT_N 2 and three rows pass; four frames with INPUT_N 4 and three rows do not,
// although the keyword fits.
TEST(GrfSpectral, FrameCountMustMatchTheTable) {
  const std::vector<CountCase> cases = {
      {"INPUT_N and rows fit", 3, 3, 3, false},
      {"more rows than frames, INPUT_N fits", 2, 2, 3, false},
      {"INPUT_N below the frames", 3, 4, 3, true},
      {"INPUT_N above the frames", 3, 2, 3, true},
      {"INPUT_N fits but a frame has no row", 4, 4, 3, true},
      {"INPUT_N fits, no rows at all", 2, 2, 0, true},
      {"no INPUT_N line", -1, 3, 3, true},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    GrfLines lines = spectral_keywords(c.input_n);
    // The helper has written the line with -1 at this point; erasing it makes the keyword missing
    // instead of negative.
    if (c.input_n < 0) lines.erase("INPUT_N");
    std::vector<std::string> offsets(kOffsets.begin(), kOffsets.begin() + c.rows);
    SpectralRun run;
    run_spectral(write_spectral(dir, lines, offsets), dir.file("out.tbl"),
                 request_of(true, c.frames), &run);
    // The table's rows are all read, and no more.
    EXPECT_EQ(run.sp.crval1.size(), static_cast<std::size_t>(c.rows));
    if (!c.refused) {
      EXPECT_EQ(run.status.code, 0) << run.output;
      EXPECT_GE(run.sp.crval1.size(), static_cast<std::size_t>(c.frames));
      continue;
    }
    // One code and one message stand for both kinds of mismatch, in the keyword and in the rows.
    EXPECT_EQ(run.status.code, 0x040004);
    EXPECT_EQ(run.output, "Unmatched number of files in input list and GRF\n");
    // The step goes on: the record is made and the grid written.
    EXPECT_NE(run.grf, nullptr);
    EXPECT_TRUE(exists(dir.file("out.tbl")));
  }
}

// A table or request that must be refused, with its code and exact output. record_made tells how
// far the step got: the missing column is the one case here that is found after the
// world-coordinate record exists.
struct BrokenCase {
  const char* what;
  GrfLines lines;
  bool with_columns;
  GrfSpectralRequest request;
  int code;
  std::string output;
  bool record_made;
};

TEST(GrfSpectral, RefusesBrokenTablesAndWritesNoGrid) {
  GrfLines no_slit = spectral_keywords();
  for (const char* k : {"RA_SLT", "DEC_SLT", "ROT_SLT"}) no_slit.erase(k);
  GrfLines no_naxis = spectral_keywords();
  no_naxis.erase("NAXIS2");
  // Missing keywords are all reported before the step gives up, hence three lines for the slit. A
  // pixel size of 0.2 gives 121 * 0.0005 / 0.2 = 0.3 columns, which rounds to none, and -0.001
  // gives a negative count. With method 4 these sizes affect just the written grid, yet the record
  // is not made either.
  const std::vector<BrokenCase> cases = {
      {"no slit keywords", no_slit, true, request_of(true, 3), 0x040006,
       "Missing Keyword RA_SLT in input GRF file\nMissing Keyword DEC_SLT in input GRF file\n"
       "Missing Keyword ROT_SLT in input GRF file\n",
       false},
      {"no NAXIS2", no_naxis, true, request_of(false, 3), 0x040006,
       "Missing Keyword NAXIS2 in input GRF file\n", false},
      {"no crval1 column", spectral_keywords(), false, request_of(true, 3), 0x04001E,
       "missing column 'crval1' in input GRF\n", true},
      {"method 1, pixel size that empties axis 1", spectral_keywords(), true,
       request_of(false, 3, 0.2), 0x04001A, "", false},
      {"method 4, pixel size of the opposite sign", spectral_keywords(), true,
       request_of(true, 3, -0.001), 0x04001A, "", false},
      {"method 4, pixel size that empties axis 1", spectral_keywords(), true,
       request_of(true, 3, 0.2), 0x04001A, "", false},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SpectralRun run;
    run_spectral(write_spectral(dir, c.lines, kOffsets, c.with_columns), dir.file("out.tbl"),
                 c.request, &run);
    EXPECT_EQ(run.status.code, c.code);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.grf != nullptr, c.record_made);
    EXPECT_FALSE(exists(dir.file("out.tbl")));
  }
}

TEST(GrfSpectral, MissingTableAndInheritedStatus) {
  TempDir dir;
  SpectralRun run;
  const std::string path = dir.file("none.tbl");
  run_spectral(path, "", request_of(true, 3), &run);
  EXPECT_EQ(run.status.code, 0x040011);
  EXPECT_EQ(run.output, " read_grf_input table error: open ifile = " + path + "\n");
  EXPECT_EQ(run.grf, nullptr);

  // An error from an earlier step must pass through unchanged. Verbose is on here, so the empty
  // output shows that the step returned before its first message.
  ModuleStatus status{0x060010, 1};
  skyweave::WcsPtr grf;
  GrfSpectral sp;
  testing::internal::CaptureStdout();
  // The path returned by write_spectral is a temporary that lives until the end of this statement,
  // long enough for the call to use its c_str().
  grf_spectral_update(write_spectral(dir, spectral_keywords()).c_str(), "", request_of(true, 3),
                      &status, &grf, &sp);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(status.code, 0x060010);
  EXPECT_EQ(grf, nullptr);
}

TEST(GrfSpectral, VerboseLinesInOrder) {
  TempDir dir;
  const std::string in = write_spectral(dir, spectral_keywords());
  const std::string out = dir.file("out.tbl");
  SpectralRun run;
  run_spectral(in, out, request_of(true, 3, 0.0, 2.0), &run, 1);
  ASSERT_EQ(run.status.code, 0) << run.output;
  // The full output is compared, line by line. The header shows the table's grid, 121 columns and
  // CRPIX1 61.5, although RATIO_1 is 2, because method 4 leaves the run's grid alone. The row
  // lines come after the header and the output file name comes last.
  const std::vector<std::string> expected = {
      " grf_updat_table: GRF input filename = " + in,
      " Number of keywords = 15",
      "grf_update: input pixsize = 0.000000 0.000000 pixratio = 2.000000 1.000000  ",
      "GRF input header: ",
      "CTYPE  = [SED] ",
      "CRVAL1 = 0.000000 ",
      "CRVAL2 = 7.500000 ",
      "CRPIX1 = 61.500000 ",
      "CRPIX2 = 4.500000 ",
      "CDELT1 = 0.000500 ",
      "CDELT2 = 0.020000 ",
      "NAXIS1 = 121 ",
      "NAXIS2 = 8 ",
      "CTYPE1 = [ANGLE] ",
      "CTYPE2 = [WAVELEN] ",
      " Number of params in table file = 3",
      "tbl file data nrec 0 crval -0.005316 ",
      "tbl file data nrec 1 crval 0.005316 ",
      "tbl file data nrec 2 crval 0.000000 ",
      " grf_updat_table: GRF output filename = " + out,
  };
  EXPECT_EQ(masked_date_lines(run.output), expected);
}

// A request for the second pass and the grid it should give. A first size of 0 marks a result that
// must be unusable; the other numbers of such a row are not compared.
struct PassCase {
  const char* what;
  double psize1, ratio1;
  GrfGrid expected;  // naxis 0: not usable
};

// The second pass applies the rescaling that method 4 keeps out of the run's grid, so the expected
// numbers match those of GRF_OUT for the same request. Axis 2 has to come through unchanged.
TEST(GrfSedSecondPass, ResamplesAxisOneOnly) {
  const skyweave::WcsPtr grf =
      grf_sed_wcs(0.0, 7.5, 0.0005, 0.02, 61.5, 4.5, 121, 8, 0.0, 2000, 2000.0);
  ASSERT_NE(grf, nullptr);
  const std::vector<PassCase> cases = {
      {"neither: the grid as it is", 0.0, 1.0, grid(121, 8, 61.5, 4.5, 0.0005, 0.02)},
      {"RATIO_1 2 doubles the sampling", 0.0, 2.0, grid(242, 8, 122.5, 4.5, 0.00025, 0.02)},
      {"PSIZE_1 0.001 halves it", 0.001, 1.0, grid(61, 8, 31.0, 4.5, 0.001, 0.02)},
      {"RATIO_1 wins over PSIZE_1", 0.001, 2.0, grid(242, 8, 122.5, 4.5, 0.00025, 0.02)},
      {"PSIZE_1 of the opposite sign", -0.001, 1.0, grid(0, 8, 0.0, 4.5, 0.0, 0.02)},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.what);
    const GrfGrid g = grf_sed_second_pass(grf.get(), c.psize1, c.ratio1);
    if (c.expected.naxis[0] == 0) {
      EXPECT_FALSE(grf_grid_usable(g));
      continue;
    }
    EXPECT_TRUE(grf_grid_usable(g));
    for (int a = 0; a < 2; ++a) {
      EXPECT_EQ(g.naxis[a], c.expected.naxis[a]);
      EXPECT_DOUBLE_EQ(g.crpix[a], c.expected.crpix[a]);
      EXPECT_DOUBLE_EQ(g.cdelt[a], c.expected.cdelt[a]);
    }
  }
}

// The table of the on-source set that specgrid writes for three slit
// centres along a meridian, read back as the spectral grid of three frames.
TEST(GrfSpectral, ReadsTheTableThatSpecgridWrites) {
  TempDir dir;
  skyweave::synth::write_exposure_set(
      dir, "on",
      std::vector<skyweave::synth::SlitExposure>{
          {10.0, 0.0, 0.05}, {10.003, 0.0102, 0.05}, {10.0015, 0.0051, 0.05}});
  // The program runs inside the temporary directory, so on.lis and the output name sg are relative
  // to it and the table appears there as sg_on.tbl.
  const auto made = run_program("specgrid", {"-ion", "on.lis", "-o", "sg"}, dir.path());
  ASSERT_EQ(made.exit_status, 0) << made.output;

  SpectralRun run;
  run_spectral(dir.file("sg_on.tbl"), dir.file("out.tbl"), request_of(true, 3, 0.0, 2.0), &run);
  ASSERT_EQ(run.status.code, 0) << run.output;
  EXPECT_EQ(run.sp.kw.input_n, 3);
  // The third centre lies halfway between the other two, so its offset is 0. The others are
  // sqrt(0.0015^2 + 0.0051^2) = 0.005316 degrees away on either side, the first one negative.
  EXPECT_EQ(run.sp.crval1, (std::vector<double>{-0.005316, 0.005316, 0.0}));
  EXPECT_EQ(run.sp.kw.ctype1, "ANGLE");
  EXPECT_EQ(run.sp.kw.ctype2, "WAVELEN");
  EXPECT_DOUBLE_EQ(run.sp.kw.ra_slt, 10.0015);
  EXPECT_DOUBLE_EQ(run.sp.kw.dec_slt, 0.0051);
  // The run's grid is the table's; the second pass and GRF_OUT double axis 1.
  expect_record_is(run.grf.get(), grid(121, 8, 61.5, 4.5, 0.0005, 0.02));
  // The resampling of the second pass has to agree with the table already written, so the same 242
  // and 122.5 are looked for in both.
  const GrfGrid pass2 = grf_sed_second_pass(run.grf.get(), 0.0, 2.0);
  EXPECT_EQ(pass2.naxis[0], 242);
  EXPECT_DOUBLE_EQ(pass2.crpix[0], 122.5);
  EXPECT_DOUBLE_EQ(pass2.cdelt[0], 0.00025);
  const std::string out = read_text_file(dir.file("out.tbl"));
  EXPECT_EQ(count_of(out, "\\int   NAXIS1 = 242\n"), 1) << out;
  EXPECT_EQ(count_of(out, "\\real  CRPIX1 = 122.500000\n"), 1) << out;

  // Four frames for a table of three.
  SpectralRun more;
  run_spectral(dir.file("sg_on.tbl"), "", request_of(true, 4), &more);
  EXPECT_EQ(more.status.code, 0x040004);
  // The mismatch is reported without dropping the rows that were read.
  EXPECT_EQ(more.sp.crval1.size(), 3u);
}

}  // namespace
