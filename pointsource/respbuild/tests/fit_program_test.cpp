// The star fit from the program: the fit-statistics table (its columns,
// layout and echo, read back by the suite's reader and by astropy), the
// fit flags, reproducible runs, fits that cannot start, a negative seed
// and stamps too small to hold their boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pointsource/respbuild/tests/respbuild_fixtures.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/python_check.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using respbuild_test::has;
using respbuild_test::run;
using respbuild_test::StampSpec;
using respbuild_test::write_stars;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// Runs the program with a fit table as output and checks the table's layout, its numbers and its
// flags. The tests share one argument list with a fixed seed, write their stamps into a temporary
// folder, and read the table back as cells of text. Further tests compare whole tables between
// runs, stop the fit at its start, switch it off, or mix in stamps it cannot use.
std::vector<std::string> fit_args(const std::string& list) {
  return {"-i",      list, "-op",   "prf.fits", "-prfXre", "4",
          "-prfYre", "4",  "-seed", "5",        "-fit",    "fit.tbl"};
}

// The argument is a copy, so sorting leaves the caller's values in stamp order, which the flag
// test still needs. For an even count the two middle values are averaged: with ten values, those
// at index 4 and 5. The list must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

TEST(RespbuildFit, TheTableHasSevenColumnsAndReadsBack) {
  TempDir d;
  skyweave::synth::write_list_file(d.file("images.lst"), write_stars(d, 4, 3));
  const ProgramResult r = run(d, fit_args("images.lst"));
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string text = skyweave::synth::read_text_file(d.file("fit.tbl"));
  // The match includes the padding, so a change of column width fails here even if the table can
  // still be parsed.
  EXPECT_TRUE(has(text,
                  "|       image_id|         sigma2|           chi2|  sigma_outlier|"
                  "   chi2_outlier|       x_center|       y_center|\n"
                  "|i              |r              |r              |i              |"
                  "i              |r              |r              |\n"))
      << text;
  EXPECT_TRUE(has(text, "\\int Fit_Seed = 5\n")) << text;
  EXPECT_TRUE(has(text, "\\char Input_Image_List = images.lst\n")) << text;
  const skyweave::testing::TarnCells cells = skyweave::testing::read_tarn_cells(d.file("fit.tbl"));
  EXPECT_EQ(cells.names, (std::vector<std::string>{"image_id", "sigma2", "chi2", "sigma_outlier",
                                                   "chi2_outlier", "x_center", "y_center"}));
  EXPECT_EQ(cells.types, (std::vector<std::string>{"i", "r", "r", "i", "i", "r", "r"}));
  ASSERT_EQ(cells.rows.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(cells.rows[k][0], std::to_string(k + 1));
    EXPECT_NEAR(std::stod(cells.rows[k][5]), 10.5, 0.6);
    // The fitted variance is that of the star plus that of a pixel one unit wide: 1.06 * 1.06 + 1
    // / 12 is about 1.207.
    EXPECT_NEAR(std::stod(cells.rows[k][1]), 1.06 * 1.06 + 1.0 / 12, 0.05);
  }
  const ProgramResult py = skyweave::testing::run_python(
      skyweave::testing::source_dir() + "/coadd/tesssum/tests/tile_readback.py",
      {"table", d.file("fit.tbl")});
  // Without astropy only the second reading is skipped; the checks above have already run.
  if (py.exit_status == skyweave::testing::kPythonModuleMissing) GTEST_SKIP() << "no astropy";
  ASSERT_EQ(py.exit_status, 0) << py.output;
  std::istringstream lines(py.output);
  std::string header;
  std::getline(lines, header);
  EXPECT_EQ(header, "image_id sigma2 chi2 sigma_outlier chi2_outlier x_center y_center");
  for (size_t k = 0; k < 4; ++k) {
    std::vector<std::string> row(7);
    for (std::string& cell : row) lines >> cell;
    // A row with fewer than seven values at the end of the output fails the stream, which is
    // caught here before std::stod meets an empty string.
    ASSERT_TRUE(lines) << py.output;
    EXPECT_EQ(row[0], cells.rows[k][0]);
    EXPECT_NEAR(std::stod(row[5]), std::stod(cells.rows[k][5]), 1e-9);
  }
}

// Stamp 4 is the wide one and must be the only sigma outlier. The chi2 flags are not known
// beforehand, so the test works them out from the table's own chi2 column.
TEST(RespbuildFit, FlagsTheWideStarAndTheChi2OutliersByTheMedianRule) {
  TempDir d;
  skyweave::synth::write_list_file(d.file("images.lst"), write_stars(d, 10, 7, 4));
  ASSERT_EQ(run(d, fit_args("images.lst")).exit_status, 0);
  const auto cells = skyweave::testing::read_tarn_cells(d.file("fit.tbl"));
  ASSERT_EQ(cells.rows.size(), 10u);
  std::vector<double> chi2;
  for (const auto& row : cells.rows) chi2.push_back(std::stod(row[2]));
  // The 3.0 is the default of Outlier_Threshold, which these arguments leave unset.
  const double limit = median(chi2) * 3.0;
  for (size_t k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(cells.rows[k][3], k == 4 ? "1" : "0");
    EXPECT_EQ(cells.rows[k][4], chi2[k] > limit ? "1" : "0");
  }
  // Two stamps, one of them wide: chains of two values flag nothing.
  TempDir two;
  // With only two values neither can be singled out as the odd one, so even the wide star stays
  // unflagged.
  skyweave::synth::write_list_file(two.file("images.lst"), write_stars(two, 2, 7, 1));
  ASSERT_EQ(run(two, fit_args("images.lst")).exit_status, 0);
  for (const auto& row : skyweave::testing::read_tarn_cells(two.file("fit.tbl")).rows) {
    EXPECT_EQ(row[3], "0");
    EXPECT_EQ(row[4], "0");
  }
}

TEST(RespbuildFit, RunsWithOneSeedGiveTheSameTable) {
  TempDir d;
  skyweave::synth::write_list_file(d.file("images.lst"), write_stars(d, 5, 11));
  ASSERT_EQ(run(d, fit_args("images.lst")).exit_status, 0);
  // The second run writes to the same file, so the first table has to be read before it starts.
  const std::string first = skyweave::synth::read_text_file(d.file("fit.tbl"));
  ASSERT_EQ(run(d, fit_args("images.lst")).exit_status, 0);
  const std::string second = skyweave::synth::read_text_file(d.file("fit.tbl"));
  EXPECT_EQ(skyweave::synth::masked_date_lines(first), skyweave::synth::masked_date_lines(second));
  // Shows that the table does carry a date line, so the masking in the comparison above had
  // something to hide.
  EXPECT_NE(first.find("Date-Time"), std::string::npos);
}

// The fit needs a positive, finite variance to start from, and a stamp without a star gives none.
// The two cases tell apart the messages for a NaN and for other unusable values. Either one ends
// the whole run, although the other two stamps are good.
TEST(RespbuildFit, AStartVarianceThatIsNotPositiveAndFiniteEndsTheRunWithStatus1) {
  struct Case {
    const char* what;
    float value;
    std::string line;
  };
  const Case cases[] = {
      {"an all-zero stamp", 0.0f, "sigma2 in AnnealFit is equal to NaN for image #1\n"},
      {"a flat stamp", 7.0f, "sigma2 in AnnealFit is not positive and finite for image #1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    std::vector<std::string> names = write_stars(d, 2, 5);
    skyweave::synth::FrameDescription flat;
    flat.nx = flat.ny = 21;
    flat.background = c.value;
    skyweave::synth::write_frame(d.file("flat.fits"), flat);
    // The flat stamp becomes the second of three, which the message calls image #1 because it
    // counts from 0.
    names.insert(names.begin() + 1, "flat.fits");
    skyweave::synth::write_list_file(d.file("images.lst"), names);
    skyweave::synth::write_text_file(d.file("fit.tbl"), "an older table\n");
    // The older table is part of the snapshot, so the comparison fails if the run replaces it
    // before the fit has succeeded.
    const auto before = skyweave::testing::folder_files(d.path());
    std::vector<std::string> args = fit_args("images.lst");
    args.insert(args.end(), {"-log", "run.log"});
    const ProgramResult r = run(d, args);
    EXPECT_EQ(r.exit_status, 1) << r.output;
    EXPECT_TRUE(has(r.output, c.line)) << r.output;
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(d.path()));
  }
}

// A negative seed is a valid way to leave out the fit: the run succeeds and still writes the
// table, with its seven columns and no rows.
TEST(RespbuildFit, ANegativeSeedFitsNothing) {
  TempDir d;
  skyweave::synth::write_list_file(d.file("images.lst"), write_stars(d, 3, 5));
  skyweave::synth::write_text_file(
      d.file("run.nl"), skyweave::synth::class_namelist("RESPBUILD", {{"Fit_Seed", "-1"}}));
  // The shared argument list is not used here because it passes a seed of 5 on the command line.
  std::vector<std::string> args = {"-n",      "run.nl", "-i",      "images.lst", "-op",  "prf.fits",
                                   "-prfXre", "4",      "-prfYre", "4",          "-fit", "fit.tbl"};
  const ProgramResult r = run(d, args);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_FALSE(has(r.output, "fit_seed")) << r.output;
  const auto cells = skyweave::testing::read_tarn_cells(d.file("fit.tbl"));
  EXPECT_EQ(cells.names.size(), 7u);
  EXPECT_TRUE(cells.rows.empty());
}

// The same four stars are fitted with and without two unusable stamps between them. With one seed
// the good rows must agree to the last printed digit, so an unusable stamp may not disturb the
// fits that follow it.
TEST(RespbuildFit, StampsTooSmallForTheirBoxesAreUnusableAndTheOthersUnchanged) {
  TempDir d;
  const std::vector<std::string> stars = write_stars(d, 4, 9);
  StampSpec tiny;
  // The centre is pixel 2, which leaves two pixels on each side of it.
  tiny.nx = tiny.ny = 5;
  tiny.stars = {{2.5, 2.5, 1.0e4, 1.0}};
  respbuild_test::write_stamp(d.file("tiny.fits"), tiny);
  StampSpec off;
  off.nx = off.ny = 9;
  off.stars = {{7.5, 4.5, 1.0e4, 1.0}};  // peak three columns right of the centre
  respbuild_test::write_stamp(d.file("off.fits"), off);
  skyweave::synth::write_list_file(d.file("plain.lst"), stars);
  skyweave::synth::write_list_file(
      d.file("mixed.lst"), {stars[0], "tiny.fits", stars[1], stars[2], "off.fits", stars[3]});
  ASSERT_EQ(run(d, fit_args("plain.lst")).exit_status, 0);
  const auto plain = skyweave::testing::read_tarn_cells(d.file("fit.tbl"));
  const ProgramResult r = run(d, fit_args("mixed.lst"));
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto mixed = skyweave::testing::read_tarn_cells(d.file("fit.tbl"));
  ASSERT_EQ(mixed.rows.size(), 6u);
  // An unusable stamp keeps its row, with -9.99 in place of each fitted number and 0 in both flag
  // columns.
  const std::vector<std::string> unusable = {"",  "-9.990e+00", "-9.990e+00", "0",
                                             "0", "-9.990e+00", "-9.990e+00"};
  size_t p = 0;
  for (size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    std::vector<std::string> row = mixed.rows[k];
    EXPECT_EQ(row[0], std::to_string(k + 1));
    // Rows 1 and 4 are tiny.fits and off.fits, by their places in mixed.lst.
    if (k == 1 || k == 4) {
      row[0] = "";
      EXPECT_EQ(row, unusable);
      continue;
    }
    // The plain table has no rows for the two small stamps, so it is stepped through with its own
    // index: mixed row 5 is compared with plain row 3.
    std::vector<std::string> expected = plain.rows[p++];
    // The image_id is blanked on both sides because it counts the unusable stamps too, so the same
    // star has different numbers in the two tables.
    expected[0] = row[0] = "";
    EXPECT_EQ(row, expected);
  }
}

}  // namespace
