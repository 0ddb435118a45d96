// The statistics file: the sums of every band pair and SNR slot against
// the same sums computed here from the input cells of the members, the
// recovery of an injected band offset, the slot labels and their widening,
// and the file read back by both readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "merge/colorlink/colorlink_outputs.h"
#include "merge/colorlink/colorlink_settings.h"
#include "merge/colorlink/colorlink_stats.h"
#include "merge/colorlink/tests/colorlink_fields.h"
#include "synth/merge_catalogues.h"
#include "synth/point_source_lists.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/astropy_table.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using namespace skyweave::synth;
using namespace skyweave::testing;

// Running sums for one SNR slot of one band pair. cx and cy add the squared offsets over their
// summed variances; inv_sxx feeds only the prediction for a shifted band.
struct Sums {
  double dx = 0, dy = 0, dx2 = 0, dy2 = 0, cx = 0, cy = 0, chisq = 0, inv_sxx = 0;
  int n = 0;
};

// One data row of the statistics file; v holds the seven real columns in file order, from AveDX to
// ChSqXY.
struct StatRow {
  std::string pair, label;
  double v[7] = {};
  int nsum = 0;
};

std::vector<StatRow> stat_rows(const std::string& text) {
  std::vector<StatRow> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Data rows start with a blank, headers with a backslash or a bar.
    if (line.empty() || line[0] != ' ') continue;
    StatRow r;
    // Cut by fixed position: the pair in columns 1 to 3, an 11-character label from 5, numbers
    // from 16. This holds only while the labels keep their usual width; the test with wide labels
    // reads cells by the table's bars instead.
    r.pair = line.substr(1, 3);
    r.label = line.substr(5, 11);
    std::istringstream cells(line.substr(16));
    for (double& v : r.v) cells >> v;
    cells >> r.nsum;
    rows.push_back(r);
  }
  return rows;
}

// Two bands of isolated true pairs with an SNR column; band 2 shifted by
// `offset` px in x. Returns the lists' sources by srcid.
struct Pairs {
  // Both vectors are indexed by band, 0 or 1, and their maps by srcid.
  std::vector<std::map<int, MergeSource>> bands;
  std::vector<std::map<int, float>> snr;
};

Pairs write_pairs(const TempDir& dir, std::uint64_t seed, double offset) {
  MergeFieldSpec spec;
  spec.seed = seed;
  spec.objects = 4000;
  spec.spacing = 25.0;
  spec.sigma_min = 0.02;
  spec.sigma_max = 0.1;
  const MergeField field = make_merge_field(spec);
  // A separate seed keeps the SNRs independent of the positions drawn for the field.
  SeededRandom random(seed + 1);
  Pairs p;
  p.bands.resize(2);
  p.snr.resize(2);
  for (int b = 0; b < 2; ++b) {
    OrlixListSpec list;
    list.channel = b + 1;
    list.naxis1 = list.naxis2 = 2000;
    // run_stats names this column in Input_Table_Column1; the two spellings must agree.
    list.optional = {{"SNR", 10, "real"}};
    for (MergeSource m : field.bands[static_cast<std::size_t>(b)]) {
      // Only band 2 moves, so the mean of band 2 minus band 1 should come out as +offset in x.
      if (b == 1) m.x += offset;
      OrlixSource s(m.srcid, m.x, m.y);
      s.delta_x = m.sigma_x;
      s.delta_y = m.sigma_y;
      s.delta_xy = delta_xy_of(m.cov_xy);
      char text[32];
      // Spread evenly in the logarithm from 5 to 3000, so pairs fall in all five slots and some
      // sources stay below the threshold of 10.
      const float snr = static_cast<float>(5.0 * std::pow(600.0, random.uniform()));
      std::snprintf(text, sizeof text, "%.2f", snr);
      s.optional = {text};
      list.sources.push_back(s);
      // The values as the reader has them.
      m.sigma_x = s.delta_x;
      m.sigma_y = s.delta_y;
      // Squares the signed root back into a covariance, so the expected sums start from what the
      // list holds, not from the generator's value.
      m.cov_xy = s.delta_xy < 0 ? -s.delta_xy * s.delta_xy : s.delta_xy * s.delta_xy;
      p.bands[static_cast<std::size_t>(b)][m.srcid] = m;
      // Parsed from the printed text, since a value such as 19.996 is written as 20.00 and changes
      // slot.
      p.snr[static_cast<std::size_t>(b)][m.srcid] = std::stof(text);
    }
    write_orlix_list(dir, "b" + std::to_string(b + 1) + ".tbl", list);
  }
  return p;
}

ProgramResult run_stats(const TempDir& dir, const std::string& namelist_keys = "") {
  // `namelist_keys` lands inside the group after a comma, so extra keys are passed with their own
  // trailing comma.
  write_text_file(dir.file("nl"),
                  "&COLORLINKIN\n Input_Table_Column1 = 'SNR'," + namelist_keys + "\n&END\n");
  return run_program("colorlink",
                     {"-i", "b1.tbl", "b2.tbl", "-o", "t.tbl", "-q", "q.txt", "-s", "s.txt", "-n",
                      "nl"},
                     dir.path());
}

// The slot of an SNR with the default edges 20, 50, 100, 1000 above 10.
int slot_of(float snr) {
  const float edge[4] = {20, 50, 100, 1000};
  if (snr >= 10 && snr < 20) return 0;
  for (int q = 1; q < 4; ++q)
    if (snr >= edge[q - 1] && snr < edge[q]) return q;
  // Reached at 1000 and above. A value below 10 would land here as well, but expected_sums calls
  // this only with a maximum above 10.
  return 4;
}

// The sums from the merged rows of the table and the input cells.
std::vector<Sums> expected_sums(const TempDir& dir, const Pairs& p) {
  // Slots 0 to 4 are the SNR bins and 5 is the total.
  std::vector<Sums> sums(6);
  const TarnCells cells = read_tarn_cells(dir.file("t.tbl"));
  for (const auto& row : cells.rows) {
    // Cells 7 and 11 hold the srcids of the two bands' members, with 0 for a band that has none;
    // such a row has no pair to add.
    const int id1 = std::stoi(row[7]), id2 = std::stoi(row[11]);
    if (id1 == 0 || id2 == 0) continue;
    // Cell 6 holds the confusion characters. Anything but 0 or 1 means that a source had several
    // candidates, and the whole row is left out.
    if (row[6].find_first_not_of("01") != std::string::npos) continue;
    const float s1 = p.snr[0].at(id1), s2 = p.snr[1].at(id2);
    // One member above 10 is enough; a pair with 8 and 30 counts, in slot 1 because of the 30.
    if (!(s1 > 10 || s2 > 10)) continue;
    const MergeSource& a = p.bands[0].at(id1);
    const MergeSource& b = p.bands[1].at(id2);
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double sxx = a.sigma_x * a.sigma_x + b.sigma_x * b.sigma_x;
    const double syy = a.sigma_y * a.sigma_y + b.sigma_y * b.sigma_y;
    const double sxy = a.cov_xy + b.cov_xy;
    const double chisq = (syy * dx * dx - 2 * sxy * dx * dy + sxx * dy * dy) / (sxx * syy - sxy * sxy);
    // Adding the pair to its own slot and to 5 makes the total the sum of the bins.
    for (int slot : {slot_of(std::max(s1, s2)), 5}) {
      Sums& s = sums[static_cast<std::size_t>(slot)];
      s.dx += dx;
      s.dy += dy;
      s.dx2 += dx * dx;
      s.dy2 += dy * dy;
      s.cx += dx * dx / sxx;
      s.cy += dy * dy / syy;
      s.chisq += chisq;
      s.inv_sxx += 1.0 / sxx;
      ++s.n;
    }
  }
  return sums;
}

TEST(ColorlinkStats, SumsAndRecoveryOfABandOffset) {
  for (double offset : {0.0, 0.05}) {
    SCOPED_TRACE(offset);
    TempDir dir;
    const Pairs p = write_pairs(dir, offset == 0.0 ? 8201 : 8202, offset);
    const ProgramResult r = run_stats(dir);
    ASSERT_EQ(r.exit_status, 0) << r.output.substr(0, 2000);
    const std::vector<StatRow> rows = stat_rows(read_text_file(dir.file("s.txt")));
    const std::vector<Sums> want = expected_sums(dir, p);
    const char* labels[6] = {"10-20      ", "20-50      ", "50-100     ", "100-1000   ",
                             ">=1000     ", "Total      "};
    std::size_t next = 0;
    for (int slot = 0; slot < 6; ++slot) {
      const Sums& s = want[static_cast<std::size_t>(slot)];
      // The file has no row for an empty slot, so `next` advances only for slots with pairs.
      if (s.n == 0) continue;
      ASSERT_LT(next, rows.size());
      const StatRow& row = rows[next++];
      EXPECT_EQ(row.pair, "1-2");
      EXPECT_EQ(row.label, labels[slot]);
      const double n = s.n, adx = s.dx / n, ady = s.dy / n;
      // Spreads are population values, the mean square less the squared mean, divided by n and not
      // by n - 1.
      const double expect[7] = {adx, ady, std::sqrt(s.dx2 / n - adx * adx),
                                std::sqrt(s.dy2 / n - ady * ady), s.cx / n, s.cy / n, s.chisq / n};
      // The tolerance leaves room for the rounding of the printed cells.
      for (int k = 0; k < 7; ++k) EXPECT_NEAR(row.v[k], expect[k], 1.5e-5) << labels[slot] << k;
      EXPECT_EQ(row.nsum, s.n);
    }
    EXPECT_EQ(next, rows.size());
    const StatRow& total = rows.back();
    const double n = total.nsum;
    // Spread over root n is the standard error of the mean, so the injected shift must be
    // recovered within four of them.
    EXPECT_NEAR(total.v[0], offset, 4.0 * total.v[2] / std::sqrt(n));
    EXPECT_NEAR(total.v[1], 0.0, 4.0 * total.v[3] / std::sqrt(n));
    const double mean_inv_sxx = want[5].inv_sxx / want[5].n;
    // A shift adds offset^2 / sxx to the expected dx^2 / sxx of 1. With sxx = 0.005 a shift of
    // 0.05 adds 0.0025 / 0.005 = 0.5. A one-axis chi-square has variance 2, hence the root of 2 /
    // n.
    EXPECT_NEAR(total.v[4], 1.0 + offset * offset * mean_inv_sxx, 4.0 * std::sqrt(2.0 / n));
    EXPECT_NEAR(total.v[5], 1.0, 4.0 * std::sqrt(2.0 / n));
    if (offset == 0.0) {
      const std::string text = read_text_file(dir.file("s.txt"));
      // Only the start of the line is compared, because the run time that follows changes from run
      // to run.
      EXPECT_EQ(text.rfind("\\  COLORLINK Vsn 1.39 A50707 run on ", 0), 0u);
      const std::size_t second = text.find('\n') + 1;
      // Takes the text from the second line up to the first data row, newline included.
      EXPECT_EQ(text.substr(second, text.find("\n 1-2") + 1 - second),
                "\\CHAR CLK_Output_file = t.tbl\n"
                "|B-P|  SNR_bin  |  AveDX  |  AveDY  | StdDevX | StdDevY |  ChSqX  |  ChSqY  "
                "|  ChSqXY |  NSum  |\n"
                "| c |    char   |   real  |   real  |   real  |   real  |   real  |   real  "
                "|   real  |   int  |\n");
      const TarnCells back = read_tarn_cells(dir.file("s.txt"));
      EXPECT_EQ(back.names, (std::vector<std::string>{"B-P", "SNR_bin", "AveDX", "AveDY", "StdDevX",
                                                      "StdDevY", "ChSqX", "ChSqY", "ChSqXY", "NSum"}));
      EXPECT_EQ(back.rows.size(), rows.size());
      if (astropy_available()) {
        EXPECT_TRUE(astropy_reads_as_we_do({dir.file("s.txt")}));
      }
    }
  }
}

TEST(ColorlinkStats, LabelsOfTheEdgesInUse) {
  struct Case {
    std::vector<float> edges;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases = {
      {{30}, {"10-30      ", ">=30       ", "Total      "}},
      {{100000, 1000000},
       {"10-100000     ", "100000-1000000", ">=1000000     ", "Total         "}}};
  for (const Case& c : cases) {
    colorlink_reset_settings();
    for (std::size_t k = 0; k < c.edges.size(); ++k) snr_bin[k] = c.edges[k];
    // Element 9 carries the number of edges in use, next to the edges themselves, and has to be
    // set with them.
    snr_bin[9] = static_cast<float>(c.edges.size());
    // n edges give n + 2 labels: from 10 to the first edge, between edges, from the last edge up,
    // and Total. They share one width, 11 or that of the longest: 100000-1000000 takes 14.
    EXPECT_EQ(statistics_labels(static_cast<int>(c.edges.size())), c.labels);
  }
  colorlink_reset_settings();
  // With the default edges back, a bin includes its lower edge and excludes its upper one: 20 is
  // in bin 1, 19.99 in bin 0.
  EXPECT_EQ(find_snr_bin(4, 1000.0f), 4);
  EXPECT_EQ(find_snr_bin(4, 10.0f), 0);
  EXPECT_EQ(find_snr_bin(4, 19.99f), 0);
  EXPECT_EQ(find_snr_bin(4, 20.0f), 1);
  // Pairs of three bands are numbered 0-1, 0-2, 1-2, the order in which the file lists them.
  EXPECT_EQ(statistics_row(3, 0, 1), 0);
  EXPECT_EQ(statistics_row(3, 0, 2), 1);
  EXPECT_EQ(statistics_row(3, 1, 2), 2);
}

// Edges of 10^5 and 10^6 widen the SNR_bin column, and the file still
// reads back whole.
TEST(ColorlinkStats, WideLabelsWidenTheColumn) {
  TempDir dir;
  write_pairs(dir, 8203, 0.0);
  const ProgramResult r = run_stats(dir, " SNR_Bin1 = 100000, SNR_Bin2 = 1000000,");
  ASSERT_EQ(r.exit_status, 0) << r.output.substr(0, 2000);
  const std::string text = read_text_file(dir.file("s.txt"));
  EXPECT_NE(text.find("|B-P|  SNR_bin     |  AveDX  |"), std::string::npos) << text;
  const TarnCells back = read_tarn_cells(dir.file("s.txt"));
  ASSERT_FALSE(back.rows.empty());
  // The SNRs of write_pairs stop at 3000, so the counted pairs fall below the first edge of
  // 100000.
  EXPECT_EQ(back.rows[0][1], "10-100000");
  EXPECT_EQ(back.rows.back()[1], "Total");
  if (astropy_available()) {
    EXPECT_TRUE(astropy_reads_as_we_do({dir.file("s.txt")}));
  }
}

// Without an SNR column: the advisory, and Total rows only.
TEST(ColorlinkStats, WithoutSnrOnlyTotals) {
  TempDir dir;
  write_pairs(dir, 8204, 0.0);
  // No namelist is given, so the SNR column in the lists is never asked for.
  const ProgramResult r = run_program(
      "colorlink", {"-i", "b1.tbl", "b2.tbl", "-o", "t.tbl", "-q", "q.txt", "-s", "s.txt"},
      dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output.substr(0, 2000);
  EXPECT_NE(r.output.find("\n* * * A D V I S O R Y:  No SNR data in input files or SNR not"),
            std::string::npos);
  const std::vector<StatRow> rows = stat_rows(read_text_file(dir.file("s.txt")));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].label, "Total      ");
}

// compute_statistics in process on merged sources made here; the file's
// text and the step's result.
struct InProcess {
  std::string text, output;
  int result = 0;
};

// Outputs must be begun before compute_statistics and published before the file is read; the
// discard then ends the session while the directory still exists. The candidate array has no links
// and the registration table is zero.
InProcess statistics_of(const ColorlinkSources& s, const ColorlinkMerged& merged) {
  TempDir dir;
  ColorlinkFiles files;
  files.output = dir.file("t.tbl");
  files.counts = dir.file("q.txt");
  files.stat = dir.file("s.txt");
  InProcess out;
  EXPECT_TRUE(colorlink_begin_outputs(files));
  MergeCandidateArray cells;
  cells.allocate(s.nbands, s.maxsrc);
  const ColorlinkBpru bpru{};
  testing::internal::CaptureStdout();
  out.result = compute_statistics(files.stat, "t.tbl", s, bpru, cells, merged);
  out.output = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(colorlink_publish_outputs());
  out.text = read_text_file(files.stat);
  colorlink_discard_outputs();
  return out;
}

// All members share y = 5, so dy is 0 and x alone carries the offsets.
OrlixRecord member(double x, float snr, double var = 0.01) {
  OrlixRecord r;
  r.x = x;
  r.y = 5.0;
  r.var_x = r.var_y = var;
  r.snr = snr;
  return r;
}

// `members` holds one source index per band, or kNoMember. `cnf` is copied without its terminator;
// when null, the default characters stay.
MergedSource merged_of(std::vector<int> members, const char* cnf = nullptr) {
  MergedSource m;
  for (std::size_t b = 0; b < members.size(); ++b) m.member[b] = members[b];
  if (cnf != nullptr) std::copy(cnf, cnf + std::strlen(cnf), m.cnf);
  return m;
}

// Bands 1, 2 and 5: the pairs in the order 1-2, 1-5, 2-5; a source with a
// '2' in its cnf, or a member without SNR, contributes nothing.
TEST(ColorlinkStats, FiltersAndThreeBands) {
  colorlink_reset_settings();
  project = 1;
  ColorlinkSources s = field_of({{member(1.0, 30), member(2.0, 40), member(3.0, 25)},
                                 {member(1.1, 40), member(2.1, 45), member(3.1, 25)},
                                 {member(1.3, 50), member(2.3, 20), member(3.3, -999.9f)}});
  // Pair names come from the absolute band, so the third list, at index 2, shows up as band 5.
  abs_band[2] = 4;
  snr_value_flag = 0;
  ColorlinkMerged merged;
  // Only the first source counts: the second has a '2' among its confusion characters, the third a
  // member with SNR -999.9.
  merged.list = {merged_of({0, 0, 0}), merged_of({1, 1, kNoMember}, "102000"),
                 merged_of({2, kNoMember, 2})};
  const InProcess got = statistics_of(s, merged);
  EXPECT_EQ(got.result, 1) << got.output;
  const std::vector<StatRow> rows = stat_rows(got.text);
  ASSERT_EQ(rows.size(), 6u) << got.text;
  const char* pairs[3] = {"1-2", "1-5", "2-5"};
  const double dx[3] = {0.1, 0.3, 0.2};
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 2; ++j) {
      const StatRow& r = rows[static_cast<std::size_t>(2 * k + j)];
      EXPECT_EQ(r.pair, pairs[k]);
      // The bin follows the largest SNR of the whole merged source, not of the pair: bands 1 and 2
      // have 30 and 40, yet their row is 50-100 because the member in band 5 has 50.
      EXPECT_EQ(r.label, j == 0 ? "50-100     " : "Total      ");
      EXPECT_NEAR(r.v[0], dx[k], 1e-5);
      EXPECT_EQ(r.nsum, 1);
    }
  }
  colorlink_reset_settings();
}

// Equal offsets whose variance rounds below zero give SigMin and the
// warning; a pair without positive variances the counted division warning.
TEST(ColorlinkStats, Warnings) {
  colorlink_reset_settings();
  project = 1;
  // With -1 no SNR is in use: sources are not filtered on it and only Total rows are written.
  snr_value_flag = -1;
  // An offset whose mean square, less the squared mean, rounds negative.
  double offset = 0.0;
  for (double d = 0.1; d < 2.0 && offset == 0.0; d += 0.0137) {
    // Forms dx by the same subtraction as positions 1.0 and 1.0 + d, so it carries the same
    // rounding. Which d works depends on the last bits, hence a search and not a fixed number.
    const double dx = (1.0 + d) - 1.0, n = 3.0;
    const double sum = dx + dx + dx, sum2 = dx * dx + dx * dx + dx * dx;
    if (sum2 / n - (sum / n) * (sum / n) < 0.0) offset = d;
  }
  ASSERT_NE(offset, 0.0);
  ColorlinkSources s = field_of({{member(1.0, 0), member(1.0, 0), member(1.0, 0)},
                                 {member(1.0 + offset, 0), member(1.0 + offset, 0),
                                  member(1.0 + offset, 0)}});
  ColorlinkMerged merged;
  merged.list = {merged_of({0, 0}), merged_of({1, 1}), merged_of({2, 2})};
  InProcess got = statistics_of(s, merged);
  // A warning gives -1 and not 1, but the file is still written, with sig_min in place of the
  // spread that has no real root.
  EXPECT_EQ(got.result, -1);
  EXPECT_NE(got.output.find("\n* * * W A R N I N G:  Failed to calculate sqrt("), std::string::npos)
      << got.output;
  EXPECT_NE(got.output.find(" for X axis\n                      during statistical data output.\n"),
            std::string::npos);
  ASSERT_EQ(stat_rows(got.text).size(), 1u);
  EXPECT_NEAR(stat_rows(got.text)[0].v[2], sig_min, 1e-9);

  colorlink_reset_settings();
  project = 1;
  snr_value_flag = -1;
  // Three pairs fail but only two warnings may print; the second is followed by the advisory, and
  // the third is just counted.
  max_warning_count = 2;
  s = field_of({{member(1.0, 0, 0.0), member(2.0, 0, 0.0), member(3.0, 0, 0.0)},
                {member(1.1, 0, 0.0), member(2.1, 0, 0.0), member(3.1, 0, 0.0)}});
  // `merged` still fits, since the new sources have the same three indices in both bands.
  got = statistics_of(s, merged);
  EXPECT_EQ(got.result, -1);
  const std::string warning =
      "\n* * * W A R N I N G:  Unexpected division by zero during statistical data proc.\n";
  EXPECT_NE(got.output.find(warning + warning +
                            "\n* * * A D V I S O R Y:  Last time this specific WARNING is "
                            "printed.\n"),
            std::string::npos)
      << got.output;
  EXPECT_EQ(div_by_zero_count[3], 3);
  // With no usable pair left, not even a Total row appears.
  EXPECT_TRUE(stat_rows(got.text).empty());
  colorlink_reset_settings();
}

}  // namespace
