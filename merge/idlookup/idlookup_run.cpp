// The passes of a run and its one exit path.
#include <string>

#include "merge/idlookup/idlookup.h"

namespace {

// The steps of a pass once its row is found.
void show_pass(IdlookupRun* run, IdlookupPass* pass) {
  idlookup_search(run, pass);
  idlookup_gui_lines(run, pass->header, pass->row, pass->band);
  if (!run->settings.table_file.empty()) idlookup_table_limits(run, *pass);
  idlookup_display(run, *pass);
  idlookup_dumps(run, *pass);
}

void member_passes(IdlookupRun* run, const std::vector<long long>& ids) {
  for (int k = 1; k <= run->bands.nbands; ++k) {
    if (ids[static_cast<std::size_t>(k)] < 1) continue;
    IdlookupPass pass;
    pass.detection = true;
    pass.band = run->bands.band[k];
    pass.target = merge::leftadj(std::to_string(ids[static_cast<std::size_t>(k)]));
    idlookup_read_list(run, &pass);
    show_pass(run, &pass);
  }
}

void run_passes(IdlookupRun* run) {
  const IdlookupSettings& s = run->settings;
  IdlookupPass first;
  first.detection = s.mode == 'd';
  first.colour = s.mode == 'm';
  first.band = s.has_band ? s.band : -1;
  first.target = s.target;
  idlookup_read_list(run, &first);
  show_pass(run, &first);
  if (s.mode == 'A') member_passes(run, idlookup_member_ids(run, first));
  if (!s.table_file.empty()) idlookup_table_file(run);
}

// Hands the GUI file to the batch and publishes the run's outputs.
void publish(IdlookupRun* run) {
  std::string error;
  if (run->gui && !run->gui->commit(&error, &run->batch)) {
    run->terminal->text("ERROR: cannot write output file: ").text(run->settings.gui_file);
    run->terminal->end_line();
    throw IdlookupExit{kIdlookupFileStatus};
  }
  if (!run->batch.publish(&error)) {
    run->terminal->text("ERROR: cannot write output file: ").text(error).end_line();
    throw IdlookupExit{kIdlookupFileStatus};
  }
}

}  // namespace

int idlookup_run(int argc, char** argv) {
  skyweave::lines::LineWriter terminal(stdout);
  IdlookupRun run;
  run.terminal = &terminal;
  terminal.end_line();  // every run's first output
  try {
    idlookup_parse(argc, argv, &run);
    run_passes(&run);
    publish(&run);
  } catch (const IdlookupExit& exit) {
    return exit.status;  // the batch and the open outputs are discarded unpublished
  }
  return 0;
}
