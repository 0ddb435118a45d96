// The dense form of a cluster's normal equations: rows member by member in
// list order, the anchor excluded, solved by LU factorisation. Each pair
// is measured once, in the row of its earlier member, and its result is
// kept for the later member's row: the pixels and their order are those
// of a measurement from that side, so every row sums the same terms in
// the same order as if it measured the pair itself.
#include <cstdio>
#include <map>
#include <utility>

#include "background/seamlevel/seamlevel_cluster.h"
#include "support/module/module_run.h"
#include "support/solver/dense_solver.h"

namespace {

struct DenseSystem {
  int d = 0;
  std::vector<double> a;  // d x d, column order
  std::vector<double> b;  // n
  double mean_weight_sum = 0.0;
  long long measurements = 0;
  double& at(int r, int c) { return a[static_cast<std::size_t>(c) * d + r]; }
};

void print_boxes(const OverlapBox& box) {
  std::printf("img: ixpix iypix start end   %d %d %d %d\n", box.first.x0, box.first.x1,
              box.first.y0, box.first.y1);
  std::printf("Overlap Y: ixpix start end  %d %d %d %d\n", box.second.x0, box.second.x1,
              box.second.y0, box.second.y1);
}

// Row r: every other member with an overlap, in list order.
bool assemble_row(const ClusterMembers& c, int r, const SeamlvlParams& p,
                  const SeamlvlLists& lists, SeamlvlCurrent* current,
                  std::map<std::pair<int, int>, PairMeasure>* kept, DenseSystem* sys,
                  ModuleStatus* s) {
  const int ir = c.images[static_cast<std::size_t>(r)];
  FrameData row_frame, other;
  MedianScratch scratch;
  if (!load_frame(p, lists, current, ir, &row_frame, s)) return false;
  double diag = 0.0;
  for (int m = 0; m < c.size(); ++m) {
    const int im = c.images[static_cast<std::size_t>(m)];
    if (m == r || !p.dense.overlaps(static_cast<std::size_t>(ir), static_cast<std::size_t>(im))) {
      continue;
    }
    const OverlapBox& box = p.dense.box(static_cast<std::size_t>(ir), static_cast<std::size_t>(im));
    if (s->verbose) print_boxes(box);
    PairMeasure meas;
    if (m < r) {  // measured in row m, seen from m
      auto it = kept->find({m, r});
      meas = it->second;
      meas.rhs = -meas.rhs;
      meas.diff = -meas.diff;
      kept->erase(it);
    } else {
      if (!load_frame(p, lists, current, im, &other, s)) return false;
      meas = measure_pair(row_frame, other, box, pair_rules(p, false, ir, im, s->verbose),
                          &scratch);
      if (c.is_variable(m)) (*kept)[{r, m}] = meas;
    }
    const PairTerm t = pair_term(p, meas);
    if (t.kept) {
      sys->mean_weight_sum += t.mean_weight;
      ++sys->measurements;
    }
    diag += t.weight;
    sys->b[static_cast<std::size_t>(r)] += t.rhs;
    if (c.is_variable(m)) sys->at(r, m) -= t.weight;
  }
  sys->at(r, r) = p.weight + diag;
  std::printf(" matrix elems computed for image %d  zvec %g diag %g \n", ir,
              sys->b[static_cast<std::size_t>(r)], diag);
  std::fflush(stdout);
  return true;
}

// One-touch: the pairs entered with weight 1; the mean pair weight gives
// the system back its scale.
void rescale_one_touch(const SeamlvlParams& p, DenseSystem* sys) {
  if (!(p.median && p.one_touch) || sys->measurements == 0) return;
  const double m = static_cast<float>(sys->mean_weight_sum / static_cast<double>(sys->measurements));
  for (int col = 0; col < sys->d; ++col) {
    for (int row = 0; row < sys->d; ++row) {
      double& v = sys->at(row, col);
      v = row == col ? p.weight + (v - p.weight) * m : v * m;
    }
  }
  for (double& v : sys->b) v *= m;
}

void print_system(const ClusterMembers& c, DenseSystem* sys) {
  for (int i = 0; i < c.size(); ++i) {
    std::printf("z vec for image %d = %f\n", i, sys->b[static_cast<std::size_t>(i)]);
  }
  for (int i = 0; i < sys->d; ++i) {
    for (int j = 0; j < sys->d; ++j) {
      std::printf("i %d j %d k %d M %f \n", i, j, j * sys->d + i, sys->at(i, j));
    }
  }
}

}  // namespace

bool solve_dense(const ClusterMembers& c, const SeamlvlParams& p, const SeamlvlLists& lists,
                 SeamlvlCurrent* current, ClusterSolution* sol, ModuleStatus* s) {
  DenseSystem sys;
  sys.d = c.variables;
  const std::size_t d = static_cast<std::size_t>(sys.d);
  sys.a.assign(d * d, 0.0);
  sys.b.assign(static_cast<std::size_t>(c.size()), 0.0);
  if (s->verbose) std::printf("construct matrix: rows %d cols %d\n", sys.d, sys.d);
  std::map<std::pair<int, int>, PairMeasure> kept;
  for (int r = 0; r < sys.d; ++r) {
    if (!assemble_row(c, r, p, lists, current, &kept, &sys, s)) return false;
  }
  rescale_one_touch(p, &sys);
  if (s->verbose) print_system(c, &sys);
  sol->normal = sys.a;
  std::printf("Time spent = %5.3f seconds\n\n", module_processor_seconds());
  std::printf("solve linear eqn:\n");
  std::vector<int> pivots(d);
  int info = 0;
  dgefs(sys.a.data(), sys.d, sys.d, sys.b.data(), sys.d, 1, pivots.data(), &info);
  if (info != 0) {
    std::printf("Invalid Linear Equation Solution \n");
    s->code = module_code(kSlFnCompute, kSlMsgBadSolution);
    return false;
  }
  std::printf("Time spent = %5.3f seconds\n\n", module_processor_seconds());
  sol->offsets = sys.b;
  if (c.anchored) sol->offsets.back() = 0.0;
  return true;
}
