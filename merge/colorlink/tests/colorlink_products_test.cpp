// The dump tables and the counts file: both dump layouts against texts
// written here from their formats, the chi-square of the expanded dump
// against d^T S^-1 d computed from the input cells (BPRU in arcsec, pixels
// of 1.2 arcsec, CDELT1 < 0), and the counts file of two and seven bands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "merge/colorlink/colorlink_dump.h"
#include "merge/colorlink/colorlink_outputs.h"
#include "merge/colorlink/colorlink_settings.h"
#include "support/output/output_file.h"
#include "synth/point_source_lists.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/python_check.h"
#include "tests/support/run_program.h"

namespace {

using namespace skyweave::synth;
using namespace skyweave::testing;

// Band 1: srcids 5 and 3; band 2: 7 and 8 near 5, 9 near 3 (sigma 0.1 px).
void write_two_bands(const TempDir& dir, OrlixListSpec* a, OrlixListSpec* b) {
  // Srcid 5 stands before 3 in the list, so a dump in srcid order has to differ from the input
  // order.
  a->sources = {{5, 10.0, 20.0}, {3, 50.0, 60.0}};
  b->channel = 2;
  // With errors of 0.1 px in both lists the summed variance is 0.02 on each axis, and chi-square
  // is the squared distance over 0.02: 5 to 7 gives 0.05 / 0.02 = 2.5, 5 to 8 gives 0.02 / 0.02 =
  // 1.0, 3 to 9 gives 0.09 / 0.02 = 4.5.
  b->sources = {{7, 10.2, 20.1}, {8, 10.1, 19.9}, {9, 50.3, 60.0}};
  write_orlix_list(dir, "b1.tbl", *a);
  write_orlix_list(dir, "b2.tbl", *b);
}

// Relative names work because the program runs inside the temporary directory. `level` follows -d
// and picks the dump layout; the prefix after -b leads to d_1.tbl and d_2.tbl, one dump per band.
// `extra` goes after the fixed arguments.
ProgramResult run_dump(const TempDir& dir, const char* level, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"-i", "b1.tbl", "b2.tbl", "-o",  "t.tbl", "-q", "q.txt",
                                   "-s", "s.txt",  "-d",     level, "-b",    "d_"};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_program("colorlink", args, dir.path());
}

TEST(ColorlinkDump, BasicLayoutListsSeedsBySrcid) {
  TempDir dir;
  OrlixListSpec a, b;
  write_two_bands(dir, &a, &b);
  const ProgramResult r = run_dump(dir, "1");
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string header =
      "| srcid | pbnd | ptrid | chisq | pschisq |\n| int   | int  | int   | real  | real    |\n";
  // Candidate 8 precedes 7 although the list has 7 first: the closer one, at 1.0, leads the one at
  // 2.5.
  EXPECT_EQ(read_text_file(dir.file("d_1.tbl")), "\\INT Band = 1\n" + header +
                                                     "       3      2       9     4.5       4.5\n"
                                                     "       5      2       8     1.0       1.0\n"
                                                     "       5      2       7     2.5       2.5\n");
  // Seen from band 2, the same three links appear with seed and partner swapped and with equal
  // chi-squares, so both directions of the linkage are checked.
  EXPECT_EQ(read_text_file(dir.file("d_2.tbl")), "\\INT Band = 2\n" + header +
                                                     "       7      1       5     2.5       2.5\n"
                                                     "       8      1       5     1.0       1.0\n"
                                                     "       9      1       3     4.5       4.5\n");
}

TEST(ColorlinkDump, ExpandedLayout) {
  TempDir dir;
  OrlixListSpec a, b;
  write_two_bands(dir, &a, &b);
  const ProgramResult r = run_dump(dir, "2");
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // nsmch counts the seed's candidates and npmch the partner's: seed 5 has two, 7 and 8, while 7
  // and 8 each have only 5. The seed's own columns repeat on both of its rows.
  EXPECT_EQ(read_text_file(dir.file("d_1.tbl")),
            "\\INT Band = 1\n"
            "| srcid | nsmch |   x   |   y   |   sflux  | pbnd | ptrid | npmch |   pflux  | chisq "
            "| pschisq |\n"
            "| int   | int   | real  | real  |   real   | int  | int   | int   |   real   | real  "
            "| real    |\n"
            "       3       1   50.00   60.00  1.000e+02      2       9       1  1.000e+02     4.5 "
            "      4.5\n"
            "       5       2   10.00   20.00  1.000e+02      2       8       1  1.000e+02     1.0 "
            "      1.0\n"
            "       5       2   10.00   20.00  1.000e+02      2       7       1  1.000e+02     2.5 "
            "      2.5\n");
}

TEST(ColorlinkDump, BothLayoutsReadBackWithAstropy) {
  for (const char* level : {"1", "2"}) {
    TempDir dir;
    OrlixListSpec a, b;
    write_two_bands(dir, &a, &b);
    ASSERT_EQ(run_dump(dir, level).exit_status, 0);
    const ProgramResult py = run_python(source_dir() + "/merge/colorlink/tests/table_readback.py",
                                        {dir.file("d_1.tbl")});
    // The skip returns from the whole test, so without astropy the second layout is not tried
    // either.
    if (py.exit_status == kPythonModuleMissing) GTEST_SKIP() << "astropy is not installed";
    ASSERT_EQ(py.exit_status, 0) << py.output;
    // Cells come back as numbers, not as text: 50.00 is printed as 50.0 and 1.000e+02 as 100.0.
    const std::string expected =
        level[0] == '1'
            ? "srcid,pbnd,ptrid,chisq,pschisq\n3,2,9,4.5,4.5\n5,2,8,1.0,1.0\n5,2,7,2.5,2.5\n"
            : "srcid,nsmch,x,y,sflux,pbnd,ptrid,npmch,pflux,chisq,pschisq\n"
              "3,1,50.0,60.0,100.0,2,9,1,100.0,4.5,4.5\n"
              "5,2,10.0,20.0,100.0,2,8,1,100.0,1.0,1.0\n"
              "5,2,10.0,20.0,100.0,2,7,1,100.0,2.5,2.5\n";
    EXPECT_EQ(py.output, expected);
  }
}

// The chisq and pschisq cells of the expanded dump row of seed `seed`
// and candidate `cand`.
bool dump_values(const std::string& text, int seed, int cand, double* chisq, double* pschisq) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    int id = 0, nsmch = 0, pbnd = 0, ptrid = 0, npmch = 0;
    double x, y, sflux, pflux;
    // Header lines begin with a backslash or a bar, so the first %d fails and they drop out. Rows
    // of other pairs still overwrite *chisq and *pschisq, so the two outputs mean something only
    // when the function returns true.
    if (std::sscanf(line.c_str(), "%d %d %lf %lf %lf %d %d %d %lf %lf %lf", &id, &nsmch, &x, &y,
                    &sflux, &pbnd, &ptrid, &npmch, &pflux, chisq, pschisq) == 11 &&
        id == seed && ptrid == cand)
      return true;
  }
  return false;
}

TEST(ColorlinkDump, ChiSquareOfEveryPairIsTheFullCovarianceForm) {
  TempDir dir;
  const double px = 1.2;  // arcsec per pixel; CDELT1 < 0
  OrlixListSpec a, b;
  // 1/3000 degree is 3600 / 3000 = 1.2 arcsec, the value of px; the two must change together.
  a.cdelt1 = b.cdelt1 = -1.0 / 3000.0;
  a.cdelt2 = b.cdelt2 = 1.0 / 3000.0;
  b.instrument = "MELK";
  b.channel = 1;
  // Pairs 100 px apart; correlated errors of both signs, every covariance
  // regular (the merge refuses a singular one).
  const double sig[4][2][3] = {{{0.2, 0.1, 0.015}, {0.15, 0.25, -0.03}},
                               {{0.1, 0.3, -0.02}, {0.2, 0.2, 0.03}},
                               {{0.3, 0.3, 0.08}, {0.1, 0.1, 0.0}},
                               {{0.05, 0.2, -0.009}, {0.3, 0.1, -0.02}}};
  // Candidate minus seed, in pixels, for each pair.
  const double offset[4][2] = {{0.3, -0.2}, {-0.25, 0.35}, {0.4, 0.4}, {0.1, -0.3}};
  for (int k = 0; k < 4; ++k) {
    OrlixSource s(k + 1, 100.0 * k, 50.0), c(k + 11, 100.0 * k + offset[k][0], 50.0 + offset[k][1]);
    for (auto [src, e] : {std::pair<OrlixSource*, const double*>{&s, sig[k][0]}, {&c, sig[k][1]}}) {
      src->delta_x = e[0];
      src->delta_y = e[1];
      // The list carries the covariance as a signed root, so -0.03 goes in as about -0.173 and
      // keeps its sign when squared back.
      src->delta_xy = delta_xy_of(e[2]);
    }
    a.sources.push_back(s);
    b.sources.push_back(c);
  }
  write_orlix_list(dir, "b1.tbl", a);
  write_orlix_list(dir, "b2.tbl", b);
  TarnTableSpec bpru;
  for (const char* name : {"seed_index", "cand_index", "X_sigma", "Y_sigma", "XY_csd"})
    bpru.columns.push_back({name});
  // One registration row serves all four pairs. XY_csd is a signed root too: -0.06 stands for a
  // covariance of -0.0036 square arcsec.
  bpru.rows.push_back(TarnRow({"1", "5", "0.12", "0.18", "-0.06"}));
  write_tarn_table(dir, "bpru.tbl", bpru);
  const ProgramResult r = run_dump(dir, "2", {"-r", "bpru.tbl"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string dump = read_text_file(dir.file("d_1.tbl"));
  // The registration term in pixels: variances over the squared scales,
  // the cross term over |sx sy|.
  const double rx = 0.12 * 0.12 / (px * px), ry = 0.18 * 0.18 / (px * px),
               rxy = -0.06 * 0.06 / (px * px);
  for (int k = 0; k < 4; ++k) {
    // Seed minus candidate; flipping both signs leaves the quadratic form unchanged. For pair 0:
    // sxx = 0.04 + 0.0225 + 0.01 = 0.0725, syy = 0.095, sxy = 0.015 - 0.03 - 0.0025 = -0.0175, and
    // with d = (-0.3, 0.2) chi-square is 0.00935 / 0.00658 = 1.42.
    const double dx = -offset[k][0], dy = -offset[k][1];
    const double sxx = sig[k][0][0] * sig[k][0][0] + sig[k][1][0] * sig[k][1][0] + rx;
    const double syy = sig[k][0][1] * sig[k][0][1] + sig[k][1][1] * sig[k][1][1] + ry;
    const double sxy = sig[k][0][2] + sig[k][1][2] + rxy;
    const double expected =
        (syy * dx * dx + sxx * dy * dy - 2 * sxy * dx * dy) / (sxx * syy - sxy * sxy);
    double chisq = 0, pschisq = 0;
    ASSERT_TRUE(dump_values(dump, k + 1, k + 11, &chisq, &pschisq)) << dump;
    // The dump prints one decimal, so a right value can be off by up to 0.05; the 1e-6 covers
    // arithmetic at the edge of that rounding.
    EXPECT_NEAR(chisq, expected, 0.05 + 1e-6) << "pair " << k;
    EXPECT_NEAR(pschisq, expected * 1.00001, 0.05 + 1e-6) << "pair " << k;
  }
}

// The counts file of `nbands` bands with count m + 1 for combination m.
std::string counts_file(int nbands) {
  TempDir dir;
  // The settings are globals shared by the tests of this process, hence the reset here and again
  // before returning.
  colorlink_reset_settings();
  project = 1;
  ColorlinkFiles files;
  files.output = dir.file("t.tbl");
  files.counts = dir.file("q.txt");
  files.stat = dir.file("s.txt");
  // One entry per subset of the bands, with the bits of the index as the subset. Entry 0, no band
  // at all, holds 1 and must not reach the file.
  std::vector<int> counts(1u << nbands);
  for (std::size_t m = 0; m < counts.size(); ++m) counts[m] = static_cast<int>(m) + 1;
  std::string text;
  // The order matters: outputs are begun, written, then published, and the file is read only after
  // that. If a step fails, the text stays empty and the caller's comparison fails.
  if (colorlink_begin_outputs(files) &&
      write_spectral_comb_counts(files.counts, nbands, counts) == 1 && colorlink_publish_outputs())
    text = read_text_file(files.counts);
  colorlink_discard_outputs();
  colorlink_reset_settings();
  return text;
}

TEST(ColorlinkCounts, TwoBandsAfterFiveBlanks) {
  // The combination is the index in binary, right-aligned to seven places: index 2 shows as 10
  // with count 3. The total is 2 + 3 + 4 = 9, without the 1 of entry 0.
  EXPECT_EQ(counts_file(2),
            "Sp.Comb.  Count\n========  =====\n"
            "     01       2\n"
            "     10       3\n"
            "     11       4\n"
            "===============\nTotal:        9\n");
}

TEST(ColorlinkCounts, SevenBandsGive127LinesWithoutBlanks) {
  const std::string text = counts_file(7);
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Two header lines, 2^7 - 1 = 127 combinations, then the rule and the total. Combination m is
  // therefore at lines[m + 1].
  ASSERT_EQ(lines.size(), 2u + 127u + 2u);
  EXPECT_EQ(lines[2], "0000001       2");
  EXPECT_EQ(lines[128], "1111111     128");
  EXPECT_EQ(lines[130], "Total:     8255");  // 2 + ... + 128
}

}  // namespace
