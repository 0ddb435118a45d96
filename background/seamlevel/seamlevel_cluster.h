// One cluster's solution: its members, the normal equations of its pairs
// in the dense or the sparse form, and the solved offsets.
#pragma once

#include <vector>

#include "background/seamlevel/seamlevel.h"
#include "background/seamlevel/seamlevel_measure.h"

// The members of cluster k in list order. With WEIGHT 0 the last member
// is the anchor: it has no variable and its offset is 0.
struct ClusterMembers {
  int cluster = 0;
  std::vector<int> images;     // list positions
  std::vector<int> member_of;  // per list position: member index, or -1
  bool anchored = true;
  int variables = 0;  // d: n - 1 when anchored, else n

  int size() const { return static_cast<int>(images.size()); }
  bool is_variable(int member) const { return member >= 0 && member < variables; }
};

ClusterMembers cluster_members(const SeamlvlParams& params, int cluster);

// The solved offsets (n; the anchor's 0) and a copy of the normal matrix
// as assembled (dense form, column order, d x d; sparse form, its
// triplets), which the error step borders and inverts or converts; then
// the error and outlier mark of every member.
struct ClusterSolution {
  std::vector<double> offsets;
  std::vector<double> normal;
  std::vector<int> triplet_rows, triplet_cols;
  std::vector<double> triplet_values;
  std::vector<double> errors;
  std::vector<int> marks;
};

// load_frame: reads regridded frame `image` (with its uncertainty image).
bool load_frame(const SeamlvlParams& params, const SeamlvlLists& lists, SeamlvlCurrent* current,
                int image, FrameData* frame, ModuleStatus* status);

// What enters the normal equations for a measured pair: its weight (1 for
// one-touch) and right-hand side; `kept` when it had a used pixel.
struct PairTerm {
  double weight = 0.0, rhs = 0.0, mean_weight = 0.0;
  bool kept = false;
};
PairTerm pair_term(const SeamlvlParams& params, const PairMeasure& m);

// The rules of measure_pair for the dense (false) or sparse form.
PairRules pair_rules(const SeamlvlParams& params, bool sparse, int first, int second,
                     int verbose);

// solve_dense / solve_sparse: assembles and solves cluster `c`; false with
// status set (0x11001E when the system has no solution).
bool solve_dense(const ClusterMembers& c, const SeamlvlParams& params, const SeamlvlLists& lists,
                 SeamlvlCurrent* current, ClusterSolution* solution, ModuleStatus* status);
bool solve_sparse(const ClusterMembers& c, const SeamlvlParams& params, const SeamlvlLists& lists,
                  SeamlvlCurrent* current, ClusterSolution* solution, ModuleStatus* status);

// screen_and_centre: with WEIGHT 0, marks the outlying offsets (when the
// cluster has more variables than MIN_IMG_NUM, and at least three, which
// the robust mean needs; sets the run's outlier flag) and subtracts the
// mean of the kept offsets and the anchor's 0 from every offset. Returns
// per variable whether it was kept.
std::vector<char> screen_and_centre(const ClusterMembers& c, SeamlvlParams* params,
                                    ClusterSolution* solution, bool sparse, int verbose);

// dense_errors: the square root of the diagonal of the inverse of the
// bordered normal matrix; the anchor's error the mean of the others'.
void dense_errors(const ClusterMembers& c, const std::vector<char>& kept,
                  ClusterSolution* solution, int verbose);

// sparse_errors: converts the bordered triplets (0x11001E on failure);
// every error is -9.9999.
bool sparse_errors(const ClusterMembers& c, ClusterSolution* solution, ModuleStatus* status);

class OffsetTable;
// run_cluster: the cluster's table, solution and outputs.
void run_cluster(int cluster, OffsetTable* combined, SeamlvlParams* params, SeamlvlFiles* files,
                 SeamlvlLists* lists, SeamlvlCurrent* current, ModuleStatus* status);
