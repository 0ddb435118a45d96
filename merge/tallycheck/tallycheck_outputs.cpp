// The run's outputs: each opened under its temporary name and handed to
// the run's batch when complete; any failure ends the run with 64.
#include <string>

#include "merge/tallycheck/tallycheck.h"

void tallycheck_write_failed(TallycheckRun* run, const std::string& name) {
  run->terminal->text("ERROR: could not write ").text(name).end_line();
  throw TallycheckExit{kTallycheckFileStatus};
}

TallycheckOutput tallycheck_output(TallycheckRun* run, const std::string& name) {
  TallycheckOutput out;
  out.name = name;
  out.stream = std::make_unique<skyweave::OutputStream>();
  if (!out.stream->open(name)) tallycheck_write_failed(run, name);
  return out;
}

void tallycheck_commit(TallycheckRun* run, TallycheckOutput* out) {
  if (!out->stream) return;
  if (!out->stream->commit(nullptr, &run->batch)) tallycheck_write_failed(run, out->name);
}
