// The run: banners, the table's header and rows, the summary, and the one
// exit path that publishes the outputs only after a complete run.
#include <cstdio>
#include <string>

#include "merge/tallycheck/tallycheck.h"
#include "support/output/output_file.h"

namespace {

void summarise(TallycheckRun* run) {
  auto in = merge::LineFile::open(run->settings.table_file);
  if (!in) {
    run->terminal->text("File not found: ").text(run->settings.table_file).end_line();
    throw TallycheckExit{kTallycheckFileStatus};
  }
  // Recorded, so that no output of the run can replace it.
  skyweave::record_input_file(run->settings.table_file);
  tallycheck_header(run, in.get());
  tallycheck_rows(run, in.get());
  tallycheck_commit(run, &run->combination_table);
  tallycheck_commit(run, &run->clean_list);
  tallycheck_summary(run);
  std::string error;
  if (!run->batch.publish(&error)) tallycheck_write_failed(run, error);
}

}  // namespace

int tallycheck_run(int argc, char** argv) {
  skyweave::lines::LineWriter terminal(stdout);
  TallycheckRun run;
  run.terminal = &terminal;
  std::printf("tallycheck");
  aloha(1);
  try {
    tallycheck_parse(argc, argv, &run);
    summarise(&run);
  } catch (const TallycheckExit& exit) {
    return exit.status;  // the batch and the open outputs are discarded unpublished
  }
  std::printf("tallycheck");
  aloha(2);
  return 0;
}
