// The work step: both sets computed, sized alike, and their tables written.
#include <algorithm>
#include <cstdio>
#include <new>

#include "frames/specgrid/specgrid.h"
#include "support/module/module_naming.h"

namespace {

// Message halves of the status code; module_code joins them to the function code, so 0x11 with
// 0x71 gives 0x110071.
constexpr int kMsgMalloc = 0x71;
constexpr int kMsgFopen = 0x11;

// Allocates the set's slit-centre arrays and computes the set.
void compute_set(int type, const std::vector<std::string>& names, double edge,
                 SpecgridSet* set, SpecgridSlit* slit, ModuleStatus* status) {
  // An empty list is no error: the set keeps naxis1 at 0 and the slit state stays as it was.
  if (module_inherits_failure(status) || names.empty()) return;
  try {
    set->ra.assign(names.size(), 0.0);
    set->colat.assign(names.size(), 0.0);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for RA_slt \n");
    status->code = module_code(kSpecgridFnCompute, kMsgMalloc);
    return;
  }
  specgrid_compute_params(type, names, edge, set, slit, status);
}

// Clears only the per-exposure data; the set's scalar results stay. Afterwards the list looks like
// one never given, so any test for exposures must come first.
void release_set(SpecgridSet* set, std::vector<std::string>* names) {
  set->ra = {};
  set->colat = {};
  *names = {};
}

// Every table name the run will write fits a name field.
bool names_fit(const SpecgridFiles* files, const SpecgridLists* lists, ModuleStatus* status) {
  for (int type : {0, 1}) {
    // A set without exposures writes no table, so its name is not checked.
    const bool written = !(type == 0 ? lists->off : lists->on).empty();
    if (written && !module_check_output_name(
                       specgrid_spec(), specgrid_table_name(type, files->out_prefix), status)) {
      return false;
    }
  }
  return true;
}

// The tables take their names together, once both are written whole.
void commit_tables(skyweave::OutputStream* off, skyweave::OutputStream* on, ModuleStatus* status) {
  for (skyweave::OutputStream* table : {off, on}) {
    std::string reason;
    // A stream that was never opened, as for an empty set, is skipped.
    if (!table->active() || table->commit(&reason)) continue;
    std::printf("Error in writing Output Table File %s\n", table->target().c_str());
    std::printf("%s\n", reason.c_str());
    status->code = module_code(kSpecgridFnCompute, kMsgFopen);
    return;
  }
}

}  // namespace

void specgrid_compute_results(const SpecgridFiles* files, const SpecgridOptions* opts,
                              SpecgridLists* lists, SpecgridResults* results,
                              ModuleStatus* status) {
  // Names are checked first, so one that is too long ends the run before any exposure is read.
  if (module_inherits_failure(status) || !names_fit(files, lists, status)) return;
  compute_set(0, lists->off, opts->edge, &results->off, &results->slit, status);
  // Must follow the off-source set: both write the same slit state, and both tables use what is
  // left. With on-source exposures that is their last one; without them the off-source state
  // remains.
  compute_set(1, lists->on, opts->edge, &results->on, &results->slit, status);
  if (status->code != 0) return;
  // Both grids get the longer angle axis; a set without exposures keeps 0.
  const int naxis1 = std::max(results->off.naxis1, results->on.naxis1);
  results->off.naxis1 = naxis1;
  results->on.naxis1 = naxis1;
  // Recomputed from the shared length: with 120 and 121 pixels both sets get 121 and a CRPIX1 of
  // 61.5.
  results->off.crpix1 = specgrid_crpix1(naxis1);
  results->on.crpix1 = specgrid_crpix1(naxis1);
  skyweave::OutputStream off, on;
  if (!lists->off.empty()) {
    specgrid_tbl_output(0, files->out_prefix, results->off, results->slit, &off, status);
    // Only after the output step, which still needs the slit centres for its row per exposure.
    release_set(&results->off, &lists->off);
  }
  if (!lists->on.empty()) {
    specgrid_tbl_output(1, files->out_prefix, results->on, results->slit, &on, status);
    release_set(&results->on, &lists->on);
  }
  // If either table failed, neither is committed, so a good off-source table does not take its
  // name alone.
  if (!module_inherits_failure(status)) commit_tables(&off, &on, status);
}
