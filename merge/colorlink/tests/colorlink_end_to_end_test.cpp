// colorlink through the program on seeded catalogues: true counterparts
// found at the rate the chi-square limit promises, chance pairs at the
// rate the source density allows, band combinations as injected; the rows'
// count and order, a run of many merged sources, and a failed write that
// leaves nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "synth/merge_catalogues.h"
#include "synth/point_source_lists.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using namespace skyweave::synth;
using namespace skyweave::testing;

// A data row of a table without apertures or optional columns: the
// prefix, the CnfFlg text and the srcid of each band (0: no member).
struct Row {
  double x = 0, y = 0;
  std::string cnf;
  std::vector<int> srcid;
};

std::vector<Row> read_rows(const std::string& path, int nbands) {
  std::istringstream in(read_text_file(path));
  std::vector<Row> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '\\' || line[0] == '|') continue;
    std::istringstream cells(line);
    Row r;
    int number;
    double sx, sy, sxy, flux, dflux;
    cells >> number >> r.x >> sx >> r.y >> sy >> sxy >> r.cnf;
    r.srcid.resize(static_cast<std::size_t>(nbands));
    for (int b = 0; b < nbands; ++b) cells >> r.srcid[static_cast<std::size_t>(b)] >> flux >> dflux;
    rows.push_back(r);
  }
  return rows;
}

ProgramResult run_lists(const TempDir& dir, const std::vector<std::string>& lists,
                        std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"-i"};
  args.insert(args.end(), lists.begin(), lists.end());
  for (const char* a : {"-o", "t.tbl", "-q", "q.txt", "-s", "s.txt"}) args.push_back(a);
  args.insert(args.end(), extra.begin(), extra.end());
  return run_program("colorlink", args, dir.path());
}

// The object of every band's sources, by srcid.
std::vector<std::map<int, int>> objects_of(const MergeField& field) {
  std::vector<std::map<int, int>> objects(field.bands.size());
  for (std::size_t b = 0; b < field.bands.size(); ++b)
    for (const MergeSource& s : field.bands[b]) objects[b][s.srcid] = s.object;
  return objects;
}

// The fraction of the field's objects whose two sources share a row, at
// limits 6/6, with the lists of `lists_of` and the BPRU table of
// `bpru_of`; every such row holds the sources of one object.
double fraction_together(const MergeField& field, const MergeField& lists_of,
                         const MergeFieldSpec& bpru_of) {
  TempDir dir;
  const std::vector<std::string> lists = write_merge_field(dir, lists_of, bpru_of);
  write_text_file(dir.file("nl"), "&COLORLINKIN\n Chi_Sq_Max = 6, Pseudo_Chi_Sq_Max = 6,\n&END\n");
  const ProgramResult r = run_lists(dir, lists, {"-r", "bpru.tbl", "-n", "nl"});
  EXPECT_EQ(r.exit_status, 0) << r.output.substr(0, 2000);
  const std::vector<std::map<int, int>> objects = objects_of(field);
  int together = 0;
  for (const Row& row : read_rows(dir.file("t.tbl"), 2)) {
    if (row.srcid[0] == 0 || row.srcid[1] == 0) continue;
    EXPECT_EQ(objects[0].at(row.srcid[0]), objects[1].at(row.srcid[1]));
    ++together;
  }
  return together / static_cast<double>(field.true_x.size());
}

// Isolated true pairs with correlated position errors and correlated
// registration jitter: chi-square of two degrees of freedom, so 1 - e^-3
// of them fall within 6. The same field with the sign of either
// covariance turned, as a sign error in reading it would, misses that
// figure by more than the test's 4 sigma: the figure checks both.
TEST(ColorlinkEndToEnd, TruePairsJoinAtTheLimitsProbability) {
  MergeFieldSpec spec;
  spec.seed = 8111;
  spec.objects = 20000;
  spec.spacing = 25.0;
  spec.jitter = {0.07, 0.1};
  spec.jitter_correlation = 0.8;
  const MergeField field = make_merge_field(spec);
  MergeField turned = field;
  for (std::vector<MergeSource>& band : turned.bands)
    for (MergeSource& s : band) s.cov_xy = -s.cov_xy;
  MergeFieldSpec turned_bpru = spec;
  turned_bpru.jitter_correlation = -spec.jitter_correlation;

  const double p = 1.0 - std::exp(-3.0);
  const double sigma = std::sqrt(p * (1 - p) / spec.objects);
  EXPECT_NEAR(fraction_together(field, field, spec), p, 4.0 * sigma);
  EXPECT_GT(std::fabs(fraction_together(field, turned, spec) - p), 4.0 * sigma)
      << "the sources' covariance turned";
  EXPECT_GT(std::fabs(fraction_together(field, field, turned_bpru) - p), 4.0 * sigma)
      << "the registration covariance turned";
}

TEST(ColorlinkEndToEnd, ChancePairsComeAtTheRateTheDensityAllows) {
  TempDir dir;
  MergeFieldSpec spec;
  spec.seed = 8112;
  spec.objects = 0;
  // The density of 3e5 sources over 10^4 x 10^4 px, on a third of the field.
  spec.unrelated = 100000;
  spec.height = 10000.0 / 3.0;
  const MergeField field = make_merge_field(spec);
  const std::vector<std::string> lists = write_merge_field(dir, field, spec);
  const ProgramResult r = run_lists(dir, lists);
  ASSERT_EQ(r.exit_status, 0) << r.output.substr(0, 2000);
  // lambda_s = rho2 pi 36 <sqrt det(S_s + S_j)> over band 2's sources j.
  SeededRandom random(8113);
  const std::vector<MergeSource>& other = field.bands[1];
  const double rho2 = static_cast<double>(other.size()) / (spec.width * spec.height);
  double expected = 0.0, e1 = 0.0;
  for (const MergeSource& a : field.bands[0]) {
    double root_det = 0.0;
    const int samples = 64;
    for (int k = 0; k < samples; ++k) {
      const MergeSource& b = other[static_cast<std::size_t>(random.uniform() * other.size())];
      const double sxx = a.sigma_x * a.sigma_x + b.sigma_x * b.sigma_x;
      const double syy = a.sigma_y * a.sigma_y + b.sigma_y * b.sigma_y;
      const double sxy = a.cov_xy + b.cov_xy;
      root_det += std::sqrt(sxx * syy - sxy * sxy);
    }
    const double lambda = rho2 * M_PI * 36.0 * root_det / samples;
    expected += lambda;
    e1 += 1.0 - std::exp(-lambda);
  }
  double candidates = 0.0;
  int merged = 0;
  for (const Row& row : read_rows(dir.file("t.tbl"), 2)) {
    if (row.srcid[0] != 0) candidates += row.cnf[0] == 'X' ? 10 : row.cnf[0] - '0';
    if (row.srcid[0] != 0 && row.srcid[1] != 0) ++merged;
  }
  EXPECT_NEAR(candidates, expected, 4.0 * std::sqrt(expected));
  EXPECT_GE(merged, 0.95 * e1 - 4.0 * std::sqrt(e1));
  EXPECT_LE(merged, e1 + 4.0 * std::sqrt(e1));
}

// Isolated objects seen in each band with its own probability: the counts
// file holds the injected combinations, and no row mixes objects.
TEST(ColorlinkEndToEnd, CombinationsAreTheInjectedOnes) {
  for (int nbands : {3, 7}) {
    TempDir dir;
    MergeFieldSpec spec;
    spec.seed = 8120 + static_cast<std::uint64_t>(nbands);
    spec.nbands = nbands;
    spec.objects = 3000;
    spec.spacing = 25.0;
    for (int b = 0; b < nbands; ++b) spec.detection.push_back(0.7 + 0.25 * b / (nbands - 1));
    const MergeField field = make_merge_field(spec);
    const std::vector<std::string> lists = write_merge_field(dir, field, spec);
    const ProgramResult r = run_lists(dir, lists);
    ASSERT_EQ(r.exit_status, 0) << r.output.substr(0, 2000);
    std::map<int, int> mask_of_object;
    for (int b = 0; b < nbands; ++b)
      for (const MergeSource& s : field.bands[static_cast<std::size_t>(b)])
        mask_of_object[s.object] |= 1 << b;
    std::vector<int> injected(128, 0);
    for (const auto& [object, mask] : mask_of_object) ++injected[static_cast<std::size_t>(mask)];
    std::istringstream counts(read_text_file(dir.file("q.txt")));
    std::string line;
    std::getline(counts, line);
    std::getline(counts, line);
    for (int m = 1; m < (1 << nbands); ++m) {
      ASSERT_TRUE(std::getline(counts, line));
      std::istringstream cells(line);
      std::string bits;
      int count = 0;
      cells >> bits >> count;
      EXPECT_EQ(count, injected[static_cast<std::size_t>(m)]) << nbands << " bands, " << bits;
    }
    const std::vector<std::map<int, int>> objects = objects_of(field);
    for (const Row& row : read_rows(dir.file("t.tbl"), nbands)) {
      std::set<int> seen;
      for (int b = 0; b < nbands; ++b)
        if (row.srcid[static_cast<std::size_t>(b)] != 0)
          seen.insert(
              objects[static_cast<std::size_t>(b)].at(row.srcid[static_cast<std::size_t>(b)]));
      EXPECT_EQ(seen.size(), 1u);
    }
  }
}

// Rows ascend on the long axis; on equal keys the merged row first, then
// the lower band; the count keyword is the number of rows, the sum of the
// lists less the sources absorbed.
TEST(ColorlinkEndToEnd, RowsAscendMergedFirstThenTheLowerBand) {
  TempDir dir;
  OrlixListSpec a, b;
  a.sources = {{1, 500.0, 50.0}, {2, 10.0, 50.0}, {3, 10.0, 30.0}, {4, 900.0, 70.0}};
  b.channel = 2;
  b.sources = {{11, 700.0, 50.0}, {12, 10.0, 50.0}, {13, 300.0, 10.0}, {14, 300.0, 60.0}};
  write_orlix_list(dir, "b1.tbl", a);
  write_orlix_list(dir, "b2.tbl", b);
  const ProgramResult r = run_lists(dir, {"b1.tbl", "b2.tbl"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  std::vector<std::vector<int>> ids;
  for (const Row& row : read_rows(dir.file("t.tbl"), 2)) ids.push_back(row.srcid);
  const std::vector<std::vector<int>> want = {{0, 13}, {3, 0},  {2, 12}, {1, 0},
                                              {0, 11}, {0, 14}, {4, 0}};
  EXPECT_EQ(ids, want);
  EXPECT_EQ(read_tarn_keywords(dir.file("t.tbl")).at("Total_Merged_Number"), "7");
}

// Six bands seen in three disjoint pairs of 100 sources: 300 merged
// sources, more than twice the largest band.
TEST(ColorlinkEndToEnd, ManyMergedSourcesBeyondTwiceTheLargestBand) {
  TempDir dir;
  std::vector<std::string> lists;
  for (int b = 0; b < 6; ++b) {
    OrlixListSpec s;
    s.instrument = b < 4 ? "KORU" : "MELK";
    s.channel = b < 4 ? b + 1 : b - 3;
    for (int k = 0; k < 100; ++k)
      s.sources.push_back({k + 1, 10.0 + 300.0 * (b / 2), 10.0 + 9.0 * k});
    lists.push_back("band" + std::to_string(b + 1) + ".tbl");
    write_orlix_list(dir, lists.back(), s);
  }
  const ProgramResult r = run_lists(dir, lists);
  ASSERT_EQ(r.exit_status, 0) << r.output.substr(0, 3000);
  const std::vector<Row> rows = read_rows(dir.file("t.tbl"), 6);
  ASSERT_EQ(rows.size(), 300u);
  for (const Row& row : rows) {
    int members = 0;
    for (int id : row.srcid) members += id != 0;
    EXPECT_EQ(members, 2);
  }
}

// A write that fails leaves no output of the run and no temporary; an
// older table of that name stays as it was.
TEST(ColorlinkEndToEnd, FailedWriteLeavesNothing) {
  TempDir dir;
  MergeFieldSpec spec;
  spec.seed = 8131;
  spec.objects = 2000;
  spec.spacing = 25.0;
  const MergeField field = make_merge_field(spec);
  const std::vector<std::string> lists = write_merge_field(dir, field, spec);
  write_text_file(dir.file("t.tbl"), "older table\n");
  const FolderFiles before = folder_files(dir.path());
  ProgramLimits limits;
  limits.file_size = 60000;
  std::vector<std::string> args = {"-i", lists[0], lists[1], "-o", "t.tbl", "-q", "q.txt",
                                   "-s", "s.txt",  "-d",     "1",  "-b",    "d_"};
  const LimitedResult r = run_program_limited("colorlink", args, dir.path(), limits);
  EXPECT_EQ(r.exit_status, 64) << r.output.substr(0, 3000);
  expect_folder_kept(before, folder_files(dir.path()), {});
  EXPECT_EQ(read_text_file(dir.file("t.tbl")), "older table\n");
}

// A singular position covariance stops the merge when its source joins a
// merged source: the determinant message, 64, and no output.
TEST(ColorlinkEndToEnd, SingularCovarianceFailsTheMerge) {
  TempDir dir;
  OrlixListSpec a, b;
  a.sources = {{1, 10.0, 20.0}};
  a.sources[0].delta_x = 0.2;
  a.sources[0].delta_y = 0.1;
  a.sources[0].delta_xy = delta_xy_of(0.02);  // |Delta_XY| = sqrt(Delta_X Delta_Y)
  b.channel = 2;
  b.sources = {{2, 10.05, 20.0}};
  write_orlix_list(dir, "b1.tbl", a);
  write_orlix_list(dir, "b2.tbl", b);
  const FolderFiles before = folder_files(dir.path());
  const ProgramResult r = run_lists(dir, {"b1.tbl", "b2.tbl"});
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("\n* * * E R R O R:  Unexpected determinant (less than EPSILON)"),
            std::string::npos)
      << r.output;
  expect_folder_kept(before, folder_files(dir.path()), {});
}

}  // namespace
