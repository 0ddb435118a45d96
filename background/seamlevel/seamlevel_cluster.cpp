// One cluster from its table to its outputs: members, solution, then the
// table rows and the corrected frames, which appear only when the whole
// cluster succeeded.
#include "background/seamlevel/seamlevel_cluster.h"

#include <cstdio>
#include <new>

#include "background/seamlevel/seamlevel_output.h"
#include "support/module/module_naming.h"
#include "support/module/module_run.h"

// Builds both directions of the index map in one pass over the labels. With labels 1 2 1 and
// cluster 1, images becomes 0 2 and member_of becomes 0 -1 1; WEIGHT 0 then leaves one variable,
// and image 2 is the anchor.
ClusterMembers cluster_members(const SeamlvlParams& p, int cluster) {
  ClusterMembers c;
  c.cluster = cluster;
  c.member_of.assign(p.labels.size(), -1);
  for (std::size_t i = 0; i < p.labels.size(); ++i) {
    if (p.labels[i] != cluster) continue;
    // The size before the push is the new member's index, so this line must stay ahead of the
    // push_back.
    c.member_of[i] = c.size();
    c.images.push_back(static_cast<int>(i));
  }
  // Pair differences fix the offsets only up to a common constant. Without a diagonal weight the
  // full matrix would be singular, so one member gives up its variable.
  c.anchored = p.weight == 0.0;
  c.variables = c.anchored ? c.size() - 1 : c.size();
  return c;
}

bool load_frame(const SeamlvlParams& p, const SeamlvlLists& lists, SeamlvlCurrent* current,
                int image, FrameData* frame, ModuleStatus* status) {
  const std::size_t k = static_cast<std::size_t>(image);
  current->input = lists.regridded[k];
  current->unc = p.use_unc ? lists.uncs[k] : std::string();
  frame->nx = p.naxis1[k];
  frame->ny = p.naxis2[k];
  // Widened before multiplying, so a large frame cannot overflow int. The sizes come from the
  // geometry in the parameter record, not from the file being read.
  const std::size_t count = static_cast<std::size_t>(frame->nx) * static_cast<std::size_t>(frame->ny);
  return seamlvl_read_data(&frame->values, &frame->uncs, p, *current, status, count);
}

PairRules pair_rules(const SeamlvlParams& p, bool sparse, int first, int second, int verbose) {
  PairRules r;
  r.mode = p.median ? PairMode::kMedian : PairMode::kMean;
  r.one_unc_enough = sparse;
  r.sparse_warning = sparse;
  r.verbose = verbose;
  r.first_index = first;
  r.second_index = second;
  return r;
}

// One-touch lets each kept pair count equally: a pair of weight 50 and difference 2 enters as
// weight 1 and right-hand side 2, and the 50 goes to mean_weight, from which the dense solver
// restores the scale. A one-touch pair without used pixels returns all zeros.
PairTerm pair_term(const SeamlvlParams& p, const PairMeasure& m) {
  PairTerm t;
  t.kept = m.used > 0;
  if (p.median && p.one_touch) {
    if (!t.kept) return t;
    t.weight = 1.0;
    t.rhs = m.diff;
    t.mean_weight = m.weight;
    return t;
  }
  t.weight = m.weight;
  t.rhs = m.rhs;
  return t;
}

namespace {

void print_time() { std::printf("Time spent = %5.3f seconds\n\n", module_processor_seconds()); }

// Opens cluster k's table: TABLE_OUT itself when there is one cluster.
bool open_cluster_table(int k, const SeamlvlParams& p, const SeamlvlFiles& f, OffsetTable* table,
                        ModuleStatus* s) {
  if (!p.table_flag) return true;
  // With several clusters the TABLE_OUT name belongs to the combined table, so each cluster needs
  // a name of its own.
  const std::string name = p.cluster_count < 2 ? std::string(f.table)
                                               : cluster_table_name(f.table, k);
  return table->open(name, f.table, s);
}

void write_row(OffsetTable* table, OffsetTable* combined, int image, const SeamlvlParams& p) {
  if (table->active()) table->write_row(image + 1, p.offset, p.offset_error, p.outlier_mark);
  if (combined != nullptr && combined->active()) {
    combined->write_row(image + 1, p.offset, p.offset_error, p.outlier_mark);
  }
}

// The corrected frame and table row of every member, in list order.
bool write_members(const ClusterMembers& c, const ClusterSolution& sol, SeamlvlParams* p,
                   const SeamlvlLists& lists, SeamlvlCurrent* current, OffsetTable* table,
                   OffsetTable* combined, PendingFrames* pending, ModuleStatus* s) {
  std::vector<double> pixels, corrected;
  for (int i = 0; i < lists.count; ++i) {
    const int member = c.member_of[static_cast<std::size_t>(i)];
    if (s->verbose) {
      std::printf("output for i %d in cluster %d %d\n", i, c.cluster,
                  p->labels[static_cast<std::size_t>(i)]);
    }
    if (member < 0) continue;
    current->input = lists.frames[static_cast<std::size_t>(i)];
    // Read even when no corrected frame is wanted, so an unreadable frame also fails a run that
    // only writes tables.
    if (!seamlvl_read_img(&pixels, current, *p, s)) return false;
    const double offset = sol.offsets[static_cast<std::size_t>(member)];
    // The frame writer and write_row take these three values from the parameter record, so they
    // must be set before either call.
    p->offset = offset;
    p->offset_error = sol.errors[static_cast<std::size_t>(member)];
    p->outlier_mark = sol.marks[static_cast<std::size_t>(member)];
    if (p->prefix[0] != '\0') {
      // Only the first plane is corrected and written: a 100 x 80 x 3 cube gives 8000 of its 24000
      // pixels.
      const std::size_t plane = static_cast<std::size_t>(current->nx) * current->ny;
      corrected.assign(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(plane));
      for (double& v : corrected) v -= offset;
      current->output = corrected_frame_name(p->prefix, current->input);
      if (!seamlvl_output(c.cluster, *current, *p, s, corrected, pending)) return false;
    }
    write_row(table, combined, i, *p);
  }
  return true;
}

// Cluster 1's table also lists every disconnected frame, with offset 0.
void write_disconnected_rows(const SeamlvlParams& p, OffsetTable* table, OffsetTable* combined) {
  // A fresh record supplies offset, error and mark 0; the labels still come from p.
  SeamlvlParams zero;
  for (std::size_t i = 0; i < p.labels.size(); ++i) {
    if (p.labels[i] == 0) write_row(table, combined, static_cast<int>(i), zero);
  }
}

}  // namespace

void run_cluster(int k, OffsetTable* combined, SeamlvlParams* p, SeamlvlFiles* files,
                 SeamlvlLists* lists, SeamlvlCurrent* current, ModuleStatus* s) {
  // The caller's loop does not stop at a failed cluster; this test ends the later ones.
  if (module_inherits_failure(s)) return;
  OffsetTable table;
  if (!open_cluster_table(k, *p, *files, &table, s)) return;
  const ClusterMembers c = cluster_members(*p, k);
  ClusterSolution sol;
  const bool solved = p->sparse ? solve_sparse(c, *p, *lists, current, &sol, s)
                                : solve_dense(c, *p, *lists, current, &sol, s);
  if (!solved) return;
  // Must precede the error step: the dense form needs to know which variables were kept.
  const std::vector<char> kept = screen_and_centre(c, p, &sol, p->sparse != 0, s->verbose);
  if (p->sparse) {
    if (!sparse_errors(c, &sol, s)) return;
  } else {
    // The error matrix takes 8 n^2 bytes more: a cluster too large for
    // memory stops the run instead of ending the process.
    try {
      // For 10000 members that is 800 MB.
      dense_errors(c, kept, &sol, s->verbose);
    } catch (const std::bad_alloc&) {
      std::printf("Error in allocating memory for the error matrix \n");
      s->code = module_code(kSlFnCompute, kMsgMallocFailed);
      return;
    }
  }
  if (table.active()) table.write_header(p->weight);
  std::printf("output\n");
  PendingFrames pending;
  if (!write_members(c, sol, p, *lists, current, &table, combined, &pending, s)) return;
  // Disconnected frames belong to no cluster, so their rows are added once, here; a run without
  // clusters never reaches this line.
  if (k == 1) write_disconnected_rows(*p, &table, combined);
  print_time();
  // The record is shared by all clusters, so the last frame's values are cleared.
  p->offset = p->offset_error = 0.0;
  p->outlier_mark = 0;
  // Frames go first: if committing them fails, the cluster's table is not committed either.
  if (!commit_frames(&pending, s)) return;
  if (table.active()) table.commit(s);
}
