// The sparse form of a cluster's normal equations: each pair of the pair
// list measured once, triplets of the off-diagonal entries and one
// diagonal entry per variable, solved by UMFPACK.
#include <umfpack.h>

#include <cstdio>

#include "background/seamlevel/seamlevel_cluster.h"
#include "support/module/module_run.h"
#include "support/solver/umfpack_owner.h"

namespace {

// Entry k of the matrix is rows[k], cols[k], values[k], so add is the way to keep the three
// vectors equally long.
struct Triplets {
  std::vector<int> rows, cols;
  std::vector<double> values;
  void add(int r, int c, double v) {
    rows.push_back(r);
    cols.push_back(c);
    values.push_back(v);
  }
};

// diag and rhs cover the fixed member too, while pairs and pair_weight run parallel. The pointers
// lead into the parameter's pair list, which must not change while these sums are in use.
struct SparseSums {
  std::vector<double> diag, rhs;  // per member
  std::vector<double> pair_weight;  // per pair of the cluster, in list order
  std::vector<const PairBox*> pairs;
  double mean_weight_sum = 0.0;
  long long measurements = 0;
};

// Measures the cluster's pairs; the first image stays loaded while
// consecutive pairs share it.
bool measure_pairs(const ClusterMembers& c, const SeamlvlParams& p, const SeamlvlLists& lists,
                   SeamlvlCurrent* current, SparseSums* sums, ModuleStatus* s) {
  FrameData first, second;
  MedianScratch scratch;
  // No image has index -1, so the first pair always loads. For pairs (0,1), (0,2), (1,2) this
  // makes five loads instead of six.
  int loaded = -1;
  for (const PairBox& pair : p.pairs) {
    // Only the first image's label is looked at, yet both images are looked up in member_of below,
    // so a pair's two images are taken to share a cluster.
    if (p.labels[static_cast<std::size_t>(pair.i)] != c.cluster) continue;
    if (pair.i != loaded) {
      if (!load_frame(p, lists, current, pair.i, &first, s)) return false;
      loaded = pair.i;
    }
    if (!load_frame(p, lists, current, pair.j, &second, s)) return false;
    const PairTerm t = pair_term(
        p, measure_pair(first, second, pair.box, pair_rules(p, true, pair.i, pair.j, s->verbose),
                        &scratch));
    // A pair that is not kept stays out of the mean weight, but its weight and right-hand side are
    // still added below and it still enters the pair list.
    if (t.kept) {
      sums->mean_weight_sum += t.mean_weight;
      ++sums->measurements;
    }
    const std::size_t mi = static_cast<std::size_t>(c.member_of[static_cast<std::size_t>(pair.i)]);
    const std::size_t mj = static_cast<std::size_t>(c.member_of[static_cast<std::size_t>(pair.j)]);
    // A pair stands for weight * (x_i - x_j) = rhs, entered once per image with opposite signs.
    // Weight 4 and rhs 2 add 4 to both diagonals, 2 to the first right-hand side and -2 to the
    // second.
    sums->diag[mi] += t.weight;
    sums->diag[mj] += t.weight;
    sums->rhs[mi] += t.rhs;
    sums->rhs[mj] -= t.rhs;
    sums->pairs.push_back(&pair);
    sums->pair_weight.push_back(t.weight);
  }
  return true;
}

// Runs before build_triplets adds p.weight, so the factor alters the balance between the pairs and
// that weight. Diagonals, pair weights and right-hand sides are scaled alike, which leaves the
// pair equations themselves unchanged.
void rescale_one_touch(const SeamlvlParams& p, SparseSums* sums) {
  if (!(p.median && p.one_touch) || sums->measurements == 0) return;
  // The mean is rounded to float before use; dropping the cast would shift the last digits of the
  // results. The check above keeps the divisor from being 0.
  const double m = static_cast<float>(sums->mean_weight_sum /
                                      static_cast<double>(sums->measurements));
  for (double& v : sums->diag) v *= m;
  for (double& v : sums->pair_weight) v *= m;
  for (double& v : sums->rhs) v *= m;
}

// The off-diagonal pairs first, then each variable's diagonal at its first
// appearance (first image before second).
Triplets build_triplets(const ClusterMembers& c, const SeamlvlParams& p, const SparseSums& sums,
                        std::vector<double>* b) {
  Triplets t;
  // Pair k puts its first image at 2k and its second at 2k + 1, which fixes the order in which
  // diagonals are appended below.
  std::vector<int> member(sums.pairs.size() * 2);
  for (std::size_t k = 0; k < sums.pairs.size(); ++k) {
    const int mi = c.member_of[static_cast<std::size_t>(sums.pairs[k]->i)];
    const int mj = c.member_of[static_cast<std::size_t>(sums.pairs[k]->j)];
    member[2 * k] = mi;
    member[2 * k + 1] = mj;
    // A fixed member has offset 0, so its column drops out of the equations; the pair's weight
    // still counts in the variable's diagonal.
    if (c.is_variable(mi) && c.is_variable(mj)) {
      t.add(mi, mj, -sums.pair_weight[k]);
      t.add(mj, mi, -sums.pair_weight[k]);
    }
  }
  std::vector<char> seen(static_cast<std::size_t>(c.size()), 0);
  for (int m : member) {
    // UMFPACK sums triplets with equal row and column, so a second diagonal entry for a member in
    // several pairs would double its value.
    if (!c.is_variable(m) || seen[static_cast<std::size_t>(m)]) continue;
    seen[static_cast<std::size_t>(m)] = 1;
    // p.weight pulls each offset towards 0. With pair weights 4 and 6 and p.weight 1 the diagonal
    // is 11.
    t.add(m, m, p.weight + sums.diag[static_cast<std::size_t>(m)]);
    (*b)[static_cast<std::size_t>(m)] = sums.rhs[static_cast<std::size_t>(m)];
  }
  return t;
}

bool umfpack_solve(int d, const Triplets& t, const std::vector<double>& b, std::vector<double>* x,
                   ModuleStatus* s) {
  const int nz = static_cast<int>(t.values.size());
  // The extra element in ai and ax keeps data() from being taken of an empty vector; ap needs d +
  // 1 column starts by UMFPACK's format.
  std::vector<int> ap(static_cast<std::size_t>(d) + 1), ai(t.values.size() + 1);
  std::vector<double> ax(t.values.size() + 1);
  if (umfpack_di_triplet_to_col(d, d, nz, t.rows.data(), t.cols.data(), t.values.data(),
                                ap.data(), ai.data(), ax.data(), nullptr) != UMFPACK_OK) {
    std::printf("Failure in matrix conversion. \n");
    s->code = module_code(kSlFnCompute, kSlMsgBadSolution);
    return false;
  }
  std::printf("Time spent = %5.3f seconds\n\n", module_processor_seconds());
  std::printf("solve linear eqn:\n");
  skyweave::UmfpackSymbolic symbolic;
  skyweave::UmfpackNumeric numeric;
  x->assign(static_cast<std::size_t>(d), 0.0);
  int status = umfpack_di_symbolic(d, d, ap.data(), ai.data(), ax.data(), symbolic.out(),
                                   nullptr, nullptr);
  if (status == UMFPACK_OK) {
    status = umfpack_di_numeric(ap.data(), ai.data(), ax.data(), symbolic.get(), numeric.out(),
                                nullptr, nullptr);
  }
  // A singular matrix is a warning of the factorisation; its solution is none.
  if (status == UMFPACK_OK) {
    // The solve takes the matrix again besides its factors, since UMFPACK refines the result
    // against it, so ap, ai and ax must stay unchanged up to here.
    status = umfpack_di_solve(UMFPACK_A, ap.data(), ai.data(), ax.data(), x->data(), b.data(),
                              numeric.get(), nullptr, nullptr);
  }
  if (status != UMFPACK_OK) {
    std::printf("Failure in matrix solver. \n");
    s->code = module_code(kSlFnCompute, kSlMsgBadSolution);
    return false;
  }
  std::printf("Time spent = %5.3f seconds\n\n", module_processor_seconds());
  return true;
}

}  // namespace

// Measures, rescales, builds and solves in that order, and writes to sol only after the solve
// succeeded. The triplets are handed over along with the offsets.
bool solve_sparse(const ClusterMembers& c, const SeamlvlParams& p, const SeamlvlLists& lists,
                  SeamlvlCurrent* current, ClusterSolution* sol, ModuleStatus* s) {
  SparseSums sums;
  sums.diag.assign(static_cast<std::size_t>(c.size()), 0.0);
  sums.rhs.assign(static_cast<std::size_t>(c.size()), 0.0);
  if (!measure_pairs(c, p, lists, current, &sums, s)) return false;
  rescale_one_touch(p, &sums);
  std::vector<double> b(static_cast<std::size_t>(c.variables), 0.0), x;
  const Triplets t = build_triplets(c, p, sums, &b);
  if (!umfpack_solve(c.variables, t, b, &x, s)) return false;
  sol->triplet_rows = t.rows;
  sol->triplet_cols = t.cols;
  sol->triplet_values = t.values;
  // The variables come first in member order, so entries from c.variables on keep the 0 of the
  // fixed member.
  sol->offsets.assign(static_cast<std::size_t>(c.size()), 0.0);
  for (int i = 0; i < c.variables; ++i) sol->offsets[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)];
  return true;
}
