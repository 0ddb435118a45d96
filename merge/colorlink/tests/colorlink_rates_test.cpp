// The chi-square limit's promised rates, from first principles, on seeded
// catalogues: isolated true pairs pass at P(chi^2_2 < limit), and chance
// pairs of unrelated sources come at the density times the area of the
// chi-square ellipse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "merge/colorlink/colorlink_input.h"
#include "merge/colorlink/colorlink_linkage.h"
#include "merge/colorlink/colorlink_settings.h"
#include "merge/colorlink/tests/colorlink_fields.h"
#include "synth/merge_catalogues.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

using namespace skyweave::synth;
using namespace skyweave::testing;

TEST(ColorlinkRates, IsolatedTruePairsPassAtTheLimitsProbability) {
  TempDir dir;
  MergeFieldSpec spec;
  spec.seed = 7901;
  spec.objects = 20000;
  // Wide spacing against errors of a fraction of a pixel keeps neighbouring objects from competing
  // for the same seed.
  spec.spacing = 25.0;
  spec.jitter = {0.07, 0.1};
  const MergeField field = make_merge_field(spec);
  const std::vector<std::string> lists = write_merge_field(dir, field, spec);
  // For two degrees of freedom P(chi^2 < c) is 1 - exp(-c / 2), so a limit of 6 should pass 1 -
  // exp(-3) = 95.02% of the true pairs.
  write_text_file(dir.file("nl"), "&COLORLINKIN\n Chi_Sq_Max = 6,\n&END\n");
  const ProgramResult r =
      run_program("colorlink",
                  {"-i", lists[0], lists[1], "-o", "t.tbl", "-q", "q.txt", "-s", "s.txt", "-d", "1",
                   "-b", "d_", "-r", "bpru.tbl", "-n", "nl"},
                  dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output.substr(0, 2000);
  std::map<int, int> partner;  // object -> srcid in band 2
  for (const MergeSource& s : field.bands[1]) partner[s.object] = s.srcid;
  std::istringstream dump(read_text_file(dir.file("d_1.tbl")));
  int found = 0;
  double sum = 0.0;
  for (std::string line; std::getline(dump, line);) {
    int srcid, pbnd, ptrid;
    double chisq, pschisq;
    if (std::sscanf(line.c_str(), "%d %d %d %lf %lf", &srcid, &pbnd, &ptrid, &chisq, &pschisq) != 5)
      continue;
    // Chance candidates are left out. The index srcid - 1 relies on band 1 being stored in srcid
    // order from 1; an object without a source in band 2 yields partner 0.
    if (ptrid != partner[field.bands[0][srcid - 1].object]) continue;
    ++found;
    sum += chisq;
  }
  const double n = static_cast<double>(field.bands[0].size());
  const double p = 1.0 - std::exp(-3.0);
  // Four standard deviations of a binomial fraction; at n = 20000 that is about 0.0062.
  EXPECT_NEAR(found / n, p, 4.0 * std::sqrt(p * (1 - p) / n));
  // E[chi^2_2 | chi^2 < 6] and its spread, for the mean of `found` values.
  const double mean = 2.0 - 6.0 * std::exp(-3.0) / p;
  // The integral of x^2 exp(-x/2) / 2 from 0 to 6 is 8 - (36 + 24 + 8) exp(-3), and dividing by p
  // conditions on passing. The mean comes to about 1.686 and the second moment to 4.856, a
  // variance near 2.01.
  const double second = (8.0 - 68.0 * std::exp(-3.0)) / p;
  EXPECT_NEAR(sum / found, mean, 4.0 * std::sqrt((second - mean * mean) / found));
}

// The sources of a field as the reader leaves them: band b at absolute
// band b, sorted on y.
ColorlinkSources sources_of(const MergeField& field) {
  std::vector<std::vector<OrlixRecord>> records(field.bands.size());
  for (std::size_t b = 0; b < field.bands.size(); ++b) {
    for (const MergeSource& m : field.bands[b]) {
      OrlixRecord r;
      r.srcid = m.srcid;
      r.x = m.x;
      r.y = m.y;
      r.var_x = m.sigma_x * m.sigma_x;
      r.var_y = m.sigma_y * m.sigma_y;
      r.cov_xy = m.cov_xy;
      records[b].push_back(r);
    }
  }
  ColorlinkSources s = field_of(records);
  ::testing::internal::CaptureStdout();
  // The sort reports on stdout; the capture around it keeps that out of the test log.
  sort_point_sources(&s);
  ::testing::internal::GetCapturedStdout();
  return s;
}

TEST(ColorlinkRates, ChanceCandidatesComeAtTheEllipseArea) {
  colorlink_reset_settings();
  MergeFieldSpec spec;
  spec.seed = 7902;
  // With no common objects, any candidate found is a chance one.
  spec.objects = 0;
  spec.unrelated = 300000;
  const MergeField field = make_merge_field(spec);
  const ColorlinkSources s = sources_of(field);
  MergeCandidateArray cells;
  ASSERT_TRUE(cells.allocate(2, s.maxsrc));
  // A zeroed registration table adds nothing to the covariances, matching the expectation below,
  // which sums only the two sources' own.
  ColorlinkBpru bpru{};
  ColorlinkTraceIds trace;
  ASSERT_EQ(cross_band_linkage(s, &bpru, trace, &cells), 1);
  double passed = 0.0;
  // Candidates are counted from band 1's side only, so a pair enters once.
  for (int k = 0; k < s.nsrc[0]; ++k) passed += cells.cell(0, 0, k).count;
  // E = N1 rho2 pi 36 <sqrt det(S_s + S_j)>, the mean over random pairs.
  SeededRandom random(7903);
  double root_det = 0.0;
  const int samples = 1000000;
  for (int k = 0; k < samples; ++k) {
    // Truncation picks an index from 0 to nsrc - 1, which needs uniform() to stay below 1.
    const MergeSource& a = field.bands[0][static_cast<std::size_t>(random.uniform() * s.nsrc[0])];
    const MergeSource& b = field.bands[1][static_cast<std::size_t>(random.uniform() * s.nsrc[1])];
    const double sxx = a.sigma_x * a.sigma_x + b.sigma_x * b.sigma_x;
    const double syy = a.sigma_y * a.sigma_y + b.sigma_y * b.sigma_y;
    const double sxy = a.cov_xy + b.cov_xy;
    root_det += std::sqrt(sxx * syy - sxy * sxy);
  }
  const double rho2 = s.nsrc[1] / (spec.width * spec.height);
  // The ellipse chi^2 < c has area pi c sqrt(det), with c = 36 under the default settings. Summed
  // variances of 0.02 on both axes and no covariance would give pi * 36 * 0.02 = 2.26 square
  // pixels.
  const double expected = s.nsrc[0] * rho2 * M_PI * 36.0 * root_det / samples;
  // Chance counts are close to Poisson, whose standard deviation is the root of the mean.
  EXPECT_NEAR(passed, expected, 4.0 * std::sqrt(expected));
  colorlink_reset_settings();
}

}  // namespace
