// The steps of the program as the driver calls them.
#include "merge/colorlink/colorlink_input.h"
#include "merge/colorlink/colorlink_run.h"

namespace {

int read_bpru(ColorlinkRun* run) { return read_reg_uncert_file(run->files.bpru, &run->bpru); }

int read_inputs(ColorlinkRun* run) {
  if (project == 2) return read_QUARN_input_data_files(run->files, run->trace, &run->sources);
  return read_ORLIX_input_data_files(run->files, run->nl, &run->bpru, &run->trace, &run->sources);
}

}  // namespace

ColorlinkSteps colorlink_built_steps() {
  ColorlinkSteps steps;
  steps.read_bpru = read_bpru;
  steps.read_inputs = read_inputs;
  return steps;
}
