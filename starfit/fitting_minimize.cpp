// The deblending loop of one detection: a simplex search over the chain's
// sources, and, while the fit stays above its threshold, one source split
// in two and the search run again, keeping the split only when it lowers
// the reduced chi-square enough.
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "pixcore/status.h"
#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"

namespace starfit {

namespace {

inline constexpr long kFixedSeed = 2349748;
inline constexpr double kFailedChi2 = 1000001.0;
inline constexpr int kParametersPerSource = 3;

// The vertices of one pass: 2N + 1 arrays of N sources, released together.
struct VertexTable {
  std::vector<std::unique_ptr<PointSource[]>> owned;
  std::vector<PointSource*> table;
  std::vector<double> values;

  VertexTable(int vertices, int sources, pixcore::object* owner) {
    try {
      owned.resize(static_cast<size_t>(vertices));
      table.resize(static_cast<size_t>(vertices));
      values.resize(static_cast<size_t>(vertices));
      for (int k = 0; k < vertices; ++k) {
        owned[k].reset(new PointSource[static_cast<size_t>(sources)]);
        table[k] = owned[k].get();
      }
    } catch (const std::bad_alloc&) {
      pixcore::object::Stat.PrintErrorMessage(owner, "allocate failed for PS", fitting_code::kMemory);
    }
  }
};

PointSource* chain_source(PointSource* head, int index) {
  PointSource* s = head;
  for (int k = 0; k < index && s; ++k) s = s->next;
  return s;
}

PointSource* last_source(PointSource* head) {
  PointSource* s = head;
  while (s->next) s = s->next;
  return s;
}

void append(PointSource* head, PointSource* s) { last_source(head)->next = s; }

void delete_last(PointSource* head) {
  PointSource* before = head;
  while (before->next && before->next->next) before = before->next;
  delete before->next;
  before->next = nullptr;
}

}  // namespace

// Each vertex holds a dithered copy of every chain source: the split
// source (the one whose copy the last pass appended) with the large
// dither, every other with the small one. 1 when a copy found no place.
int Fitting::BuildVertices(PointSource* head, int split, PointSource** vertices, double* values) {
  for (int k = 0; k < n_vertices; ++k) {
    PointSource* s = head;
    for (int j = 0; j < N; ++j, s = s->next) {
      if (vertices[k][j].DitherInitialize(*s, j == split ? 1 : 0) != 0) return 1;
      vertices[k][j].ComputeImage(0);
    }
    values[k] = ComputeChi2(vertices[k]);
  }
  return 0;
}

// The chain becomes vertex `best`'s sources: the head re-initialised from
// its first source (keeping its statistics), fresh copies of the others.
void Fitting::TakeBestVertex(PointSource* head, PointSource* best) {
  head->DeleteTheTrail();
  head->Initialize(best[0]);
  for (int j = 1; j < N; ++j) {
    PointSource* copy = new (std::nothrow) PointSource(best[j]);
    if (!copy) Stat.PrintErrorMessage(this, "allocate failed for NewPS", fitting_code::kMemory);
    append(head, copy);
  }
}

// Appends a copy of the source with the largest per-source reduced
// chi-square (as a whole number; the lowest index among equals) and marks
// both as actively deblended; returns its index. The largest is the
// member a missing source leaves worst fitted: splitting the smallest
// would split a well-fitted star and never find the companion.
int Fitting::SplitOneSource(PointSource* head, PointSource* best) {
  std::vector<int> order;
  try {
    order.resize(static_cast<size_t>(N));
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "allocate failed for order", fitting_code::kMemory);
  }
  head->Order(order.data());
  const int split = split_largest ? order[0] : order[N - 1];
  PointSource* copy = new (std::nothrow) PointSource(best[split]);
  if (!copy) Stat.PrintErrorMessage(this, "allocate failed for NewPS", fitting_code::kMemory);
  copy->SetActiveDeblending();
  chain_source(head, split)->SetActiveDeblending();
  append(head, copy);
  return split;
}

// What the pass's simplex result means for the search. A rejected split
// gives its degrees of freedom back and reports the previous pass's
// reduced chi-square, with this pass's status.
Fitting::PassEnd Fitting::JudgePass(PointSource* head, int passes, double previous, double* values) {
  if (status == 1 || status == 2) return PassEnd::kThisFit;
  if (passes > 1) {
    const double q = values[0] / dof;
    const double goal = ((previous + chi_threshold.value) / 2) / improvement_;
    if (q >= goal) {
      dof += kParametersPerSource;
      values[0] = dof * previous;
      delete_last(head);
      chain_source(head, split_)->UnsetActiveDeblending();
      return PassEnd::kPreviousFit;
    }
  }
  if (dof <= kParametersPerSource) {
    status = -3;
    return PassEnd::kThisFit;
  }
  if (N >= max_number_ps.value) return PassEnd::kThisFit;
  return PassEnd::kGoOn;
}

// The inverse weights are fixed for the whole search of one detection and
// forgotten when it ends, however it ends: outside a search the slots may
// be refilled at any time.
class Fitting::FixedWeights {
 public:
  explicit FixedWeights(Fitting& fit) : fit_(fit) {
    if (!fit_.have_variance) fit_.FixInverseWeights();
  }
  ~FixedWeights() { fit_.inverse_fixed_ = false; }
  FixedWeights(const FixedWeights&) = delete;
  FixedWeights& operator=(const FixedWeights&) = delete;

 private:
  Fitting& fit_;
};

void Fitting::Minimize(PointSource* head, double chi2_improvement) {
  const FixedWeights fixed(*this);
  srand48(Random_Fit ? static_cast<long>(std::clock()) : kFixedSeed);
  improvement_ = chi2_improvement;
  split_ = -1;
  nfunk = 0;
  status = 0;
  // One level for the detection, found afresh: no carry-over from the
  // previous detection, so results do not depend on the detections' order.
  background = 0.0;
  if (Background_Fit) --dof;
  double previous = 0.0;
  for (int passes = 0;;) {
    N = head->ChainLength();
    direct = N - 1;
    n_vertices = 2 * N + 1;
    // The first pass frees every source of the starting chain (a blend
    // starts with several), each later pass the one it adds.
    dof -= passes == 0 ? kParametersPerSource * N : kParametersPerSource;
    if (dof < 1) {
      status = -3;
      reduced_chi2 = kFailedChi2;
      return;
    }
    ++passes;
    VertexTable v(n_vertices, N, this);
    if (BuildVertices(head, split_, v.table.data(), v.values.data()) != 0) {
      status = -4;
      reduced_chi2 = kFailedChi2;
      return;
    }
    status = Simplex(v.table.data(), v.values.data());
    const PassEnd end = JudgePass(head, passes, previous, v.values.data());
    if (end != PassEnd::kPreviousFit) TakeBestVertex(head, v.table[0]);
    if (end == PassEnd::kGoOn) {
      split_ = SplitOneSource(head, v.table[0]);
      previous = v.values[0] / dof;
    }
    reduced_chi2 = v.values[0] / dof;
    if (end != PassEnd::kGoOn) break;
  }
  N = head->ChainLength();
}

}  // namespace starfit
