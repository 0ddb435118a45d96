// The steps of the program as the driver calls them.
#include "merge/colorlink/colorlink_input.h"
#include "merge/colorlink/colorlink_merge.h"
#include "merge/colorlink/colorlink_messages.h"
#include "merge/colorlink/colorlink_refine.h"
#include "merge/colorlink/colorlink_run.h"
#include "merge/colorlink/colorlink_settings.h"
#include "merge/colorlink/colorlink_stats.h"
#include "merge/colorlink/colorlink_table.h"

namespace {

int read_bpru(ColorlinkRun* run) { return read_reg_uncert_file(run->files.bpru, &run->bpru); }

// Any project value other than 2 takes the ORLIX path. That reader gets the registration
// uncertainties by pointer because it converts them to pixels, so read_bpru has to run first.
int read_inputs(ColorlinkRun* run) {
  if (project == 2) return read_QUARN_input_data_files(run->files, run->trace, &run->sources);
  return read_ORLIX_input_data_files(run->files, run->nl, &run->bpru, &run->trace, &run->sources);
}

// The candidate cells live only for this call: matching fills them, refinement may change them,
// and the statistics read their chi-squares afterwards.
int merge(ColorlinkRun* run) {
  int warning = 1;
  MergeCandidateArray cells;
  if (do_colorlink_proc(run->files.dump_base, run->sources, run->bpru, run->trace, &cells,
                        &warning) == 0)
    return 0;
  colorlink_timing("Position refinement started");
  const int refined = position_refinement(run->trace, &run->sources, &cells, &run->merged);
  colorlink_timing("Position refinement completed");
  if (refined == 0) return 0;
  // The statistics read the ORLIX records, which are not filled in a QUARN run.
  if (project == 1) {
    const int stats = compute_statistics(run->files.stat, run->files.output, run->sources,
                                         run->bpru, cells, run->merged);
    if (stats == 0) return 0;
    if (stats == -1) warning = -1;
  }
  // A processing warning recorded in the global flag turns the result to -1 even if the calls
  // above reported none.
  if (warning_flag_proc != 1) warning = warning_flag_proc;
  return warning;
}

int write_output(ColorlinkRun* run) {
  return write_output_data_file(run->files, run->nl, run->sources, run->merged);
}

}  // namespace

// Fills every slot of the table, so the driver finds no null step to pass over.
ColorlinkSteps colorlink_built_steps() {
  ColorlinkSteps steps;
  steps.read_bpru = read_bpru;
  steps.read_inputs = read_inputs;
  steps.merge = merge;
  steps.write_output = write_output;
  return steps;
}
