// The band-merged table: a two-band table checked by hand, the header rows
// of many bands, wide blanks and optional columns, the survey variant, and
// values wider than their cells; every table read back by the suite's
// reader and by astropy's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/colorlink/colorlink_outputs.h"
#include "merge/colorlink/colorlink_settings.h"
#include "merge/colorlink/colorlink_table.h"
#include "merge/colorlink/tests/colorlink_fields.h"
#include "merge/colorlink/tests/colorlink_test_text.h"
#include "synth/point_source_lists.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/astropy_table.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using namespace skyweave::synth;
using namespace skyweave::testing;

// The file names are relative, with the test's folder passed to run_program as the place to run
// in, so the table's Infile keywords read plain "b1.tbl" and can be compared as fixed text.
// Options in `extra` go after the common ones; a test that passes none gets just the two inputs
// and three outputs.
ProgramResult run_colorlink(const TempDir& dir, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"-i", "b1.tbl", "b2.tbl", "-o",   "t.tbl",
                                   "-q", "q.txt",  "-s",     "s.txt"};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_program("colorlink", args, dir.path());
}

// The table's text with its run date masked.
std::string table_text(const TempDir& dir) {
  std::string text = read_text_file(dir.file("t.tbl"));
  const std::size_t at = text.find(" run on ");
  // " run on " is 8 characters long, so at + 8 is where the date begins, and the 20 characters
  // from there are the date itself. Without the mask the whole-table comparison would fail on each
  // new run.
  if (at != std::string::npos) text.replace(at + 8, 20, "<date>");
  return text;
}

// Cells are compared as text, not as numbers, so a lost digit or a changed exponent shows up. The
// astropy check is a second opinion on the same file and is skipped where astropy is absent; the
// suite's own reader must agree either way.
void expect_reads_back(const std::string& path, const std::vector<std::string>& names,
                       const std::vector<std::vector<std::string>>& rows) {
  const TarnCells cells = read_tarn_cells(path);
  EXPECT_EQ(cells.names, names);
  EXPECT_EQ(cells.rows, rows);
  if (astropy_available()) {
    EXPECT_TRUE(astropy_reads_as_we_do({path}));
  }
}

// Band 1: 5 and 3; band 2: 7 and 8 near 5, 9 near 3 (sigma 0.1 px). 5 and
// 8 merge at their mean with half the variances, 3 and 9 likewise, 7
// stays single with one candidate in band 1.
TEST(ColorlinkTable, TwoBandTableAsWorkedByHand) {
  TempDir dir;
  OrlixListSpec a, b;
  // Source 5 has two neighbours: 7 at (0.2, 0.1) has squared distance 0.05, and 8 at (0.1, -0.1)
  // has 0.02, so 8 is the nearer and wins the merge. Source 3 has only 9 near it.
  a.sources = {{5, 10.0, 20.0}, {3, 50.0, 60.0}};
  b.channel = 2;
  b.sources = {{7, 10.2, 20.1}, {8, 10.1, 19.9}, {9, 50.3, 60.0}};
  write_orlix_list(dir, "b1.tbl", a);
  write_orlix_list(dir, "b2.tbl", b);
  const ProgramResult r = run_colorlink(dir);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // Row 1 by hand: X = (10.0 + 10.1) / 2 = 10.050, Y = (20.0 + 19.9) / 2 = 19.950, sigma = 0.1 /
  // sqrt(2) = 7.071e-02. CF holds one candidate count per band, band 1 first: 21 says that 5 saw
  // two sources in band 2 and 8 saw one in band 1. The single source 7 keeps sigma 0.1, and its
  // absent band 1 shows srcid 0, the real blank for both flux values and a CF digit of 0.
  const std::string expected =
      "\\  COLORLINK Vsn 1.39 A50707 run on <date>\n"
      "\\INT NBands = 2\n"
      "\\INT Total_Merged_Number =      3\n"
      "\\CHAR Infile-1 = b1.tbl\n"
      "\\CHAR Infile-2 = b2.tbl\n"
      "\\INT N_Apertures-1 = 0\n"
      "\\INT N_Apertures-2 = 0\n"
      "\\CHAR Sort_&_Search_Direction = Y\n"
      "\\CHAR Outband-1 = Infile-1\n"
      "\\CHAR Outband-2 = Infile-2\n"
      "\\INT IntBlank = -999\n"
      "\\REAL RealBlnk = -9.9e+09\n"
      "\\CHAR CharBlnk = null\n"
      "| IDNum|    X    |  Delta_X |    Y    |  Delta_Y | Delta_XY |CF|srcid1|    flux1   "
      "|deltflux1|srcid2|    flux2   |deltflux2|\n"
      "|  int |   real  |   real   |   real  |   real   |   real   |ch|  int |    real    "
      "|   real  |  int |    real    |   real  |\n"
      "|      |         |          |         |          |          |  |      |            "
      "|         |      |            |         |\n"
      "      1    10.050  7.071e-02    19.950  7.071e-02  0.000e+00 21"
      "      5  1.00000e+02  1.00e+00      8  1.00000e+02  1.00e+00\n"
      "      2    10.200  1.000e-01    20.100  1.000e-01  0.000e+00 01"
      "      0     -9.9e+09  -9.9e+09      7  1.00000e+02  1.00e+00\n"
      "      3    50.150  7.071e-02    60.000  7.071e-02  0.000e+00 11"
      "      3  1.00000e+02  1.00e+00      9  1.00000e+02  1.00e+00\n";
  EXPECT_EQ(table_text(dir), expected);
  // The band combinations here are written with band 1 as the rightmost digit, the reverse of the
  // CF order. Source 7, seen in band 2 alone, is therefore counted under 10, and the two merged
  // pairs under 11. The total of 3 matches Total_Merged_Number, which counts single sources too.
  EXPECT_EQ(read_text_file(dir.file("q.txt")),
            "Sp.Comb.  Count\n========  =====\n     01       0\n     10       1\n     11       2\n"
            "===============\nTotal:        3\n");
  expect_reads_back(dir.file("t.tbl"),
                    {"IDNum", "X", "Delta_X", "Y", "Delta_Y", "Delta_XY", "CF", "srcid1", "flux1",
                     "deltflux1", "srcid2", "flux2", "deltflux2"},
                    {{"1", "10.050", "7.071e-02", "19.950", "7.071e-02", "0.000e+00", "21", "5",
                      "1.00000e+02", "1.00e+00", "8", "1.00000e+02", "1.00e+00"},
                     {"2", "10.200", "1.000e-01", "20.100", "1.000e-01", "0.000e+00", "01", "0",
                      "-9.9e+09", "-9.9e+09", "7", "1.00000e+02", "1.00e+00"},
                     {"3", "50.150", "7.071e-02", "60.000", "7.071e-02", "0.000e+00", "11", "3",
                      "1.00000e+02", "1.00e+00", "9", "1.00000e+02", "1.00e+00"}});
}

// The header rows of n bands without apertures, as the writer builds them.
ColorlinkTableLayout layout_of(int nbands, const std::vector<int>& opt_type = {},
                               const std::vector<int>& opt_width = {},
                               const std::vector<std::string>& opt_name = {},
                               int* result = nullptr) {
  // project and abs_band are settings shared by the whole process, so they are reset first;
  // otherwise a value left by an earlier test could change the header. The three option vectors
  // are indexed together and must have the same length.
  colorlink_reset_settings();
  project = 1;
  ColorlinkSources s;
  s.nbands = nbands;
  for (int b = 0; b < nbands; ++b) abs_band[b] = b;
  ColorlinkNamelist nl;
  s.opt_count = static_cast<int>(opt_type.size());
  for (int j = 0; j < s.opt_count; ++j) {
    s.opt_type[j] = opt_type[j];
    s.opt_width[j] = opt_width[j];
    nl.opt_column[j] = opt_name[j];
  }
  ColorlinkTableLayout layout;
  const int r = colorlink_header_rows(s, nl, &layout);
  // Callers that expect success may leave `result` null; a test of a refused layout passes it,
  // since the returned layout alone does not tell that the call failed.
  if (result != nullptr) *result = r;
  return layout;
}

// There is one confusion character for each ordered pair of bands, n * (n - 1) in all. Three bands
// need 6, exactly the length of "CnfFlg"; seven need 42, so the name is centred between 18 blanks
// on each side.
TEST(ColorlinkTable, CnfFlgIsAsWideAsTheConfusionCharacters) {
  const std::string prefix = "| IDNum|    X    |  Delta_X |    Y    |  Delta_Y | Delta_XY |";
  const std::string types = "|  int |   real  |   real   |   real  |   real   |   real   |";
  for (auto [n, piece, type] : {std::tuple<int, std::string, std::string>{3, "CnfFlg", " char "},
                                {7, std::string(18, ' ') + "CnfFlg" + std::string(18, ' '),
                                 std::string(18, ' ') + " char " + std::string(18, ' ')}}) {
    const ColorlinkTableLayout t = layout_of(n);
    // The 8 extra characters are "|srcid1|", which shows that the first band's columns begin right
    // after the flag column.
    EXPECT_EQ(t.rows[0].substr(0, prefix.size() + piece.size() + 8), prefix + piece + "|srcid1|");
    EXPECT_EQ(t.rows[1].substr(0, types.size() + type.size() + 1), types + type + "|");
    // Index 6 is the seventh column, after the six of number and position. Its width counts the
    // leading '|' as well, hence the + 1: 7 for three bands and 43 for seven.
    EXPECT_EQ(t.width[6], n * (n - 1) + 1);
  }
}

TEST(ColorlinkTable, OptionalColumnsPadToTheirNames) {
  int result = 0;
  // In these calls type 2 gives an int column and type 1 a real one. "status_1" with its '|' takes
  // 9 characters, so a width of 7 needs a pad of 2; "SNR_1" fits within its width of 9 and needs
  // none.
  ColorlinkTableLayout t = layout_of(2, {2, 1}, {7, 9}, {"status", "SNR"}, &result);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(t.opt_pad[0], 2);
  EXPECT_EQ(t.opt_pad[1], 0);
  EXPECT_NE(t.rows[0].find("|deltflux1|status_1|   SNR_1|srcid2"), std::string::npos) << t.rows[0];
  EXPECT_NE(t.rows[1].find("|   real  |int     |real    |  int"), std::string::npos) << t.rows[1];
  testing::internal::CaptureStdout();
  // The same column passes with width 7 above and is refused with width 6. The refusal is a
  // message on standard output and a result of 0, so the output is captured around this one call.
  layout_of(2, {2}, {6}, {"status"}, &result);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n* * * E R R O R:  Unexpected opt. table column length: status\n");
  EXPECT_EQ(result, 0);
}

// Real_Blank of 15 characters widens flux, deltflux, apertures and bad_pix
// to 16; an SNR column of width 4 takes the real blank's width (9 by
// default); status of width 7 prints after two blanks.
TEST(ColorlinkTable, WideRealBlankAndOptionalColumnsThroughTheProgram) {
  struct Case {
    std::string blank_key, names, member;
  };
  // The default blank "-9.9e+09" has 8 characters, which with a separator makes the 9 that SNR
  // gets in the first case. The second case's blank has 15 and so needs 16. The srcid and status
  // columns hold integers and keep their widths in both cases.
  const std::vector<Case> cases = {
      {"", "|srcid1|    flux1   |deltflux1| aperture1_1|bad_pix1_1|status_1|   SNR_1|srcid2|",
       "      5  1.00000e+02  1.00e+00  0.00000e+00  0.000e+00       12      7.5      8"},
      {" Real_Blank = '-9.90000000e+09',",
       "|srcid1|       flux1   |      deltflux1|    aperture1_1|     bad_pix1_1|status_1|"
       "          SNR_1|srcid2|",
       "      5     1.00000e+02        1.00e+00     0.00000e+00       0.000e+00       12"
       "             7.5      8"}};
  for (const Case& c : cases) {
    TempDir dir;
    OrlixListSpec a, b;
    for (OrlixListSpec* s : {&a, &b}) {
      s->n_apertures = 1;
      s->optional = {{"status", 7, "int"}, {"SNR", 4, "real"}};
    }
    a.sources = {{5, 10.0, 20.0}};
    a.sources[0].optional = {"12", "7.5"};
    b.channel = 2;
    // Source 8 lies close to 5 and merges with it, while 9 at (300, 300) has no partner. This
    // gives one row with real values in both bands and one whose band 1 cells are all blanks, so
    // both kinds are tested in the widened columns.
    b.sources = {{8, 10.1, 19.9}, {9, 300.0, 300.0}};
    b.sources[0].optional = {"3", "8.25"};
    b.sources[1].optional = {"4", "9.5"};
    write_orlix_list(dir, "b1.tbl", a);
    write_orlix_list(dir, "b2.tbl", b);
    // The optional columns are asked for by name in the namelist; their types and widths come from
    // the input lists written above.
    write_text_file(dir.file("nl"), "&COLORLINKIN\n" + c.blank_key +
                                        " Input_Table_Column1 = 'status',"
                                        " Input_Table_Column2 = 'SNR',\n&END\n");
    const ProgramResult r = run_colorlink(dir, {"-n", "nl"});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const std::string text = read_text_file(dir.file("t.tbl"));
    EXPECT_NE(text.find(c.names), std::string::npos) << text;
    EXPECT_NE(text.find(c.member), std::string::npos) << text;
    const TarnCells cells = read_tarn_cells(dir.file("t.tbl"));
    EXPECT_EQ(
        cells.names,
        (std::vector<std::string>{
            "IDNum",  "X",     "Delta_X",   "Y",           "Delta_Y",    "Delta_XY", "CF",
            "srcid1", "flux1", "deltflux1", "aperture1_1", "bad_pix1_1", "status_1", "SNR_1",
            "srcid2", "flux2", "deltflux2", "aperture1_2", "bad_pix1_2", "status_2", "SNR_2"}));
    ASSERT_EQ(cells.rows.size(), 2u);
    // Row 1 is the unpaired source 9. Its flux1 in cell 8 must show the real blank exactly as it
    // was given, while its status_1 in cell 12, an int column, shows -999 whichever real blank is
    // set.
    EXPECT_EQ(cells.rows[1][8], c.blank_key.empty() ? "-9.9e+09" : "-9.90000000e+09");
    EXPECT_EQ(cells.rows[1][12], "-999");
    EXPECT_EQ(cells.rows[0][12], "12");
    EXPECT_EQ(cells.rows[0][13], "7.5");
    if (astropy_available()) {
      EXPECT_TRUE(astropy_reads_as_we_do({dir.file("t.tbl")}));
    }
  }
}

// A srcid of 7 digits and an X of 123456.789 fill their cells; the columns
// widen so the first digit and the sign stay clear of the '|'.
TEST(ColorlinkTable, ValuesWiderThanTheirCellsWidenTheColumn) {
  TempDir dir;
  OrlixListSpec a, b;
  // The long first axis makes X the sort axis. The band 1 source has the larger X, so it must come
  // out second although its list is read first.
  a.naxis1 = 200000;
  a.sources = {{1234567, 123456.789, 20.0}};
  b.channel = 2;
  b.naxis1 = 200000;
  b.sources = {{8, -12345.678, 40.0}};
  write_orlix_list(dir, "b1.tbl", a);
  write_orlix_list(dir, "b2.tbl", b);
  const ProgramResult r = run_colorlink(dir);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const TarnCells cells = read_tarn_cells(dir.file("t.tbl"));
  ASSERT_EQ(cells.rows.size(), 2u);
  // Sorted on X, the long axis of these lists.
  EXPECT_EQ(cells.rows[0][1], "-12345.678");
  EXPECT_EQ(cells.rows[1][1], "123456.789");
  EXPECT_EQ(cells.rows[1][7], "1234567");
  const std::string text = read_text_file(dir.file("t.tbl"));
  // Both X values are 10 characters long and the usual X cell has 9 between its bars, so the
  // header gains one blank. In the same way "srcid1" fills 6 places and the 7-digit number needs a
  // seventh.
  EXPECT_NE(text.find("| IDNum|     X    |"), std::string::npos) << text;
  EXPECT_NE(text.find("| srcid1|"), std::string::npos) << text;
  if (astropy_available()) {
    EXPECT_TRUE(astropy_reads_as_we_do({dir.file("t.tbl")}));
  }
}

TEST(ColorlinkTable, SurveyListsOfThreeBands) {
  TempDir dir;
  const QuarnFrame frame;
  write_quarn_list(dir, "jps.mc", {QuarnSource(1, 100.0, 100.0)}, frame);
  write_quarn_list(dir, "hps.mc", {QuarnSource(2, 100.05, 100.0)}, frame);
  write_quarn_list(dir, "kps.mc", {QuarnSource(3, 100.0, 100.05), QuarnSource(4, 50.0, 50.0)},
                   frame);
  const ProgramResult r = run_program(
      "colorlink", {"-p", "2", "-i", "jps.mc", "hps.mc", "kps.mc", "-o", "t.tbl", "-q", "q.txt"},
      dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const TarnCells cells = read_tarn_cells(dir.file("t.tbl"));
  // Seven common columns are followed by 22 for each band, so the bands start at columns 7, 29 and
  // 51. The check is "at least" so that columns after the bands do not fail it, and it guards the
  // fixed indexes used below.
  ASSERT_GE(cells.names.size(), 7u + 3 * 22);
  EXPECT_EQ(cells.names[6], "CnfFlg");
  const std::vector<std::string> first(cells.names.begin() + 7, cells.names.begin() + 29);
  EXPECT_EQ(first, (std::vector<std::string>{
                       "IDNumJ", "PSFMag", "PSFSg",  "PSFChi", "PSFID",  "SkyVal", "Scale", "Sharp",
                       "B",      "PeakPx", "StdApM", "StMSg",  "LgApM",  "LgMSg",  "R1ID",  "R1Mag",
                       "R1Sig",  "PPers",  "PrntID", "PFl",    "MrgFlg", "PxFl"}));
  EXPECT_EQ(cells.names[29], "IDNumH");
  // Offset 8 within a band is named B, C and D for the first, second and third band, while other
  // names take the band's letter, as in IDNumH and PxFK. Column 51 + 21 = 72 is the last of the
  // third band.
  EXPECT_EQ(cells.names[29 + 8], "C");
  EXPECT_EQ(cells.names[51 + 8], "D");
  EXPECT_EQ(cells.names[51 + 21], "PxFK");
  // The keyword is compared with the number of rows read back, not with a fixed count, so this
  // test does not depend on which sources merge.
  EXPECT_EQ(read_tarn_keywords(dir.file("t.tbl")).at("NSrc"), std::to_string(cells.rows.size()));
  if (astropy_available()) {
    EXPECT_TRUE(astropy_reads_as_we_do({dir.file("t.tbl")}));
  }
}

// The survey variant widens as the other: an IDNum of 7 digits (known
// before the rows), and an X and a Y too wide for theirs (found by them).
// The frame's reference pixel, 128.5, is taken off the scan positions.
TEST(ColorlinkTable, SurveyValuesWiderThanTheirCellsWidenTheColumn) {
  TempDir dir;
  const QuarnFrame frame;
  // With 128.5 taken off, X is -12217.17 - 128.5 = -12345.67 and Y is 1234696.39 - 128.5 =
  // 1234567.89, the values expected in the table below.
  write_quarn_list(dir, "jps.mc", {QuarnSource(1234567, -12217.17, 1234696.39)}, frame);
  write_quarn_list(dir, "hps.mc", {QuarnSource(2, 100.0, 100.0)}, frame);
  const ProgramResult r = run_program(
      "colorlink", {"-p", "2", "-i", "jps.mc", "hps.mc", "-o", "t.tbl", "-q", "q.txt"}, dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const TarnCells cells = read_tarn_cells(dir.file("t.tbl"));
  ASSERT_EQ(cells.rows.size(), 2u);
  // The wide source is the second row: its Y is the larger, though its X is the smaller. Cell 29
  // of the first row is the second band's IDNum, 7 + 22 columns in.
  EXPECT_EQ(cells.rows[1][1], "-12345.67");
  EXPECT_EQ(cells.rows[1][3], "1234567.89");
  EXPECT_EQ(cells.rows[1][7], "1234567");
  EXPECT_EQ(cells.rows[0][29], "2");
  if (astropy_available()) {
    EXPECT_TRUE(astropy_reads_as_we_do({dir.file("t.tbl")}));
  }
}

// More than 10^6 rows: the row number reaches 7 digits and IDNum widens;
// the header and the last row, cut out of the table, read back whole.
TEST(ColorlinkTable, MillionRowsWidenIdNum) {
  // The writer is called directly here, without the program, so the settings that a run would make
  // are set by hand. They are reset again at the end because they outlive the test.
  colorlink_reset_settings();
  project = 1;
  long_axis = 1;
  // Two bands of 500001 sources give 1000002 rows, just past the 999999 that fit in six digits.
  const int n = 500001;
  std::vector<std::vector<OrlixRecord>> bands(2);
  for (int b = 0; b < 2; ++b) {
    for (int k = 0; k < n; ++k) {
      OrlixRecord r;
      r.srcid = k + 1;
      // The two bands lie 10 pixels apart in X, and Y rises with k, so each band's list is already
      // in order along the long axis.
      r.x = 10.0 * b;
      r.y = k * 0.01;
      r.var_x = r.var_y = 0.01;
      r.flux = 100.0;
      r.delta_flux = 1.0;
      bands[static_cast<std::size_t>(b)].push_back(r);
    }
  }
  const ColorlinkSources s = field_of(bands);
  infile_no[0] = 0;
  infile_no[1] = 1;
  TempDir dir;
  ColorlinkFiles files;
  files.input[0] = "b1.tbl";
  files.input[1] = "b2.tbl";
  files.output = dir.file("t.tbl");
  files.counts = dir.file("q.txt");
  files.stat = dir.file("s.txt");
  ASSERT_TRUE(colorlink_begin_outputs(files));
  // An empty ColorlinkMerged means that no pairs were found, so each source becomes a row of its
  // own and the row count is 2 * n. The outputs must be begun before the writer runs and published
  // before the table is read under its final name.
  ASSERT_EQ(write_output_data_file(files, ColorlinkNamelist(), s, ColorlinkMerged()), 1);
  ASSERT_TRUE(colorlink_publish_outputs());
  const std::string text = read_text_file(dir.file("t.tbl"));
  // The search starts in the types row, steps over that row's end to the '|' that opens the blank
  // third row, and takes the line end of that row. `data` is thus the end of the header.
  const std::size_t data = text.find("\n", text.find("|\n|", text.find("|  int")) + 2);
  // Starting at size - 2 skips the table's final line end, so the one found is that before the
  // last row. Header and last row joined make a small table that both readers can take quickly.
  const std::size_t last = text.rfind("\n", text.size() - 2);
  write_text_file(dir.file("cut.tbl"), text.substr(0, data + 1) + text.substr(last + 1));
  EXPECT_EQ(text.find("| IDNum|"), std::string::npos);
  EXPECT_NE(text.find("|  IDNum|"), std::string::npos);
  const TarnCells cells = read_tarn_cells(dir.file("cut.tbl"));
  ASSERT_EQ(cells.rows.size(), 1u);
  // The last row must carry the number 1000002 whole; a column one place too narrow would lose its
  // first digit under the '|'.
  EXPECT_EQ(cells.rows[0][0], std::to_string(2 * n));
  EXPECT_EQ(cells.keywords.at("Total_Merged_Number"), std::to_string(2 * n));
  if (astropy_available()) {
    EXPECT_TRUE(astropy_reads_as_we_do({dir.file("cut.tbl")}));
  }
  colorlink_discard_outputs();
  colorlink_reset_settings();
}

}  // namespace
