// colorlink against the usual mutual-nearest-neighbour match within a
// radius, on one confused field: close companions and unrelated sources
// in two bands of partly detected objects. At no radius does the
// nearest-neighbour match find as many true pairs with as few false ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "synth/merge_catalogues.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

using namespace skyweave::synth;
using namespace skyweave::testing;

struct PairCounts {
  int true_pairs = 0, false_pairs = 0;
};

void count_pair(const MergeSource& a, const MergeSource& b, PairCounts* counts) {
  if (a.object >= 0 && a.object == b.object)
    ++counts->true_pairs;
  else
    ++counts->false_pairs;
}

// The sources of a band hashed on a square grid of cells `cell` wide.
class GridHash {
 public:
  GridHash(const std::vector<MergeSource>& sources, double cell) : sources_(sources), cell_(cell) {
    for (std::size_t k = 0; k < sources.size(); ++k)
      cells_[key(cell_of(sources[k].x), cell_of(sources[k].y))].push_back(k);
  }

  // The index of the source nearest (x, y) within `radius` (<= the cell
  // width), or -1.
  long nearest(double x, double y, double radius) const {
    const long cx = cell_of(x), cy = cell_of(y);
    long best = -1;
    double best_d2 = radius * radius;
    for (long i = cx - 1; i <= cx + 1; ++i)
      for (long j = cy - 1; j <= cy + 1; ++j) {
        const auto found = cells_.find(key(i, j));
        if (found == cells_.end()) continue;
        for (std::size_t k : found->second) {
          const double dx = sources_[k].x - x, dy = sources_[k].y - y;
          const double d2 = dx * dx + dy * dy;
          if (d2 <= best_d2) best_d2 = d2, best = static_cast<long>(k);
        }
      }
    return best;
  }

 private:
  long cell_of(double v) const { return static_cast<long>(std::floor(v / cell_)); }
  static std::uint64_t key(long i, long j) {
    return static_cast<std::uint64_t>(i) << 32 ^ static_cast<std::uint32_t>(j);
  }

  const std::vector<MergeSource>& sources_;
  double cell_;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
};

// Pairs of sources each the other's nearest within `radius` [px].
PairCounts mutual_nearest(const std::vector<MergeSource>& a, const std::vector<MergeSource>& b,
                          const GridHash& hash_a, const GridHash& hash_b, double radius) {
  PairCounts counts;
  for (const MergeSource& s : a) {
    const long j = hash_b.nearest(s.x, s.y, radius);
    if (j < 0) continue;
    const MergeSource& t = b[static_cast<std::size_t>(j)];
    const long back = hash_a.nearest(t.x, t.y, radius);
    if (back >= 0 && &a[static_cast<std::size_t>(back)] == &s) count_pair(s, t, &counts);
  }
  return counts;
}

// The rows of a two-band table that hold a member of both bands, scored
// from the catalogue's truth.
PairCounts colorlink_pairs(const std::string& table, const MergeField& field) {
  std::istringstream in(read_text_file(table));
  PairCounts counts;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '\\' || line[0] == '|') continue;
    std::istringstream cells(line);
    int number, id1, id2;
    double x, sx, y, sy, sxy, flux, dflux;
    std::string cnf;
    cells >> number >> x >> sx >> y >> sy >> sxy >> cnf >> id1 >> flux >> dflux >> id2;
    if (id1 == 0 || id2 == 0) continue;
    count_pair(field.bands[0][static_cast<std::size_t>(id1 - 1)],
               field.bands[1][static_cast<std::size_t>(id2 - 1)], &counts);
  }
  return counts;
}

TEST(ColorlinkAnchor, NoNearestNeighbourRadiusDoesAsWell) {
  TempDir dir;
  MergeFieldSpec spec;
  spec.seed = 8201;
  spec.objects = 100000;
  spec.detection = {0.85, 0.85};
  spec.companion_fraction = 0.08;
  spec.unrelated = 20000;
  const MergeField field = make_merge_field(spec);
  const std::vector<std::string> lists = write_merge_field(dir, field, spec);
  const ProgramResult r = run_program(
      "colorlink", {"-i", lists[0], lists[1], "-o", "t.tbl", "-q", "q.txt", "-s", "s.txt"},
      dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output.substr(0, 2000);
  const PairCounts ours = colorlink_pairs(dir.file("t.tbl"), field);
  std::printf("colorlink: %d true, %d false pairs\n", ours.true_pairs, ours.false_pairs);
  const double widest = 5.0 / spec.pixel_arcsec;
  const GridHash hash_a(field.bands[0], widest), hash_b(field.bands[1], widest);
  for (double arcsec : {0.1, 0.2, 0.3, 0.5, 0.7, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0}) {
    const PairCounts nn = mutual_nearest(field.bands[0], field.bands[1], hash_a, hash_b,
                                         arcsec / spec.pixel_arcsec);
    std::printf("mutual nearest within %.1f\": %d true, %d false pairs\n", arcsec, nn.true_pairs,
                nn.false_pairs);
    EXPECT_FALSE(nn.true_pairs >= ours.true_pairs && nn.false_pairs <= ours.false_pairs)
        << "within " << arcsec << "\": " << nn.true_pairs << " true, " << nn.false_pairs
        << " false against " << ours.true_pairs << ", " << ours.false_pairs;
  }
}

}  // namespace
