// Step 6 of the run: which files the command line and the namelist name.
#include <cstdio>

#include "merge/colorlink/colorlink_run.h"
#include "merge/colorlink/colorlink_settings.h"

namespace {

// The message of a kind of file missing or named more than once: its first
// piece, then the counter.
bool not_found(const char* first, int counter) {
  std::printf("\n* * * E R R O R:  %s not found on", first);
  std::printf("\n                  commmand line or in namelist file - ABORTING. (%d)\n", counter);
  return false;
}

// One kind of file: the command line's name when given once, else the
// namelist's when given once.
bool choose_name(int cmd_count, const std::string& cmd_name, int nl_count,
                 const std::string& nl_name, std::string* chosen) {
  if (cmd_count == 1) {
    *chosen = cmd_name;
  } else if (nl_count == 1) {
    *chosen = nl_name;
  } else {
    return false;
  }
  return true;
}

bool choose_inputs(ColorlinkRun* run, int counter) {
  const ColorlinkFileCounts& c = run->cmd.counts;
  ColorlinkFiles& f = run->files;
  if (c.cmd_inputs == 1) {
    for (int k = 0; k < kColorlinkMaxBands; ++k) f.input[k] = run->cmd.files.input[k];
    f.input_count = run->cmd.files.input_count;
    return true;
  }
  if (c.nl_inputs != 1) return not_found("Too many input file names or input file names", counter);
  if (run->nl.input_count < 2 || run->nl.input_count > kColorlinkMaxBands) {
    std::printf("\n* * * E R R O R:  Unexpected input file count: %d (should be 2 to %d).\n",
                run->nl.input_count, kColorlinkMaxBands);
    return false;
  }
  for (int k = 0; k < kColorlinkMaxBands; ++k) f.input[k] = run->nl.input[k];
  f.input_count = run->nl.input_count;
  return true;
}

}  // namespace

bool colorlink_choose_files(ColorlinkRun* run) {
  const ColorlinkFileCounts& c = run->cmd.counts;
  const ColorlinkFiles& cmd = run->cmd.files;
  const ColorlinkNamelist& nl = run->nl;
  ColorlinkFiles& f = run->files;
  const int counter = colorlink_file_spec_counter(c);
  f.namelist = cmd.namelist;
  f.bpru = cmd.bpru;
  f.dump_base = cmd.dump_base;
  if (!choose_inputs(run, counter)) return false;
  if (!choose_name(c.cmd_output, cmd.output, c.nl_output, nl.output, &f.output))
    return not_found("Too many output file names or output file name", counter);
  if (!choose_name(c.cmd_counts, cmd.counts, c.nl_counts, nl.counts, &f.counts))
    return not_found("Too many QA file names or QA file name", counter);
  if (project != 1 || choose_name(c.cmd_stat, cmd.stat, c.nl_stat, nl.stat, &f.stat)) return true;
  std::printf(
      "\n* * * E R R O R:  Too many statistics file names or stat. file name not found"
      "\n                  on commmand line or in namelist file - ABORTING. (%d)\n",
      counter);
  return false;
}
