// colorlink's driver: the run from the banner to the exit status, steps 1
// to 14 in order.
#pragma once

#include "merge/colorlink/colorlink_files.h"
#include "merge/colorlink/colorlink_namelist.h"
#include "merge/colorlink/colorlink_refine.h"
#include "merge/colorlink/colorlink_sources.h"

// What the steps after the settings share.
struct ColorlinkRun {
  ColorlinkCommand cmd;  // as the command line gave it
  ColorlinkNamelist nl;  // as the namelist gave it
  bool namelist_read = false;
  ColorlinkFiles files;      // the files chosen for the run
  ColorlinkTraceIds trace;   // the sources to trace
  int exit_status = 0;       // 0, or 32 once a warning was printed
  ColorlinkBpru bpru{};      // band-pair registration uncertainties
  ColorlinkSources sources;  // the records of every band
  ColorlinkMerged merged;    // the merged sources
};

// The steps that read, merge and write; each returns 1, -1 (warnings) or 0
// (failure, message printed). A null step is one not built: it does nothing.
struct ColorlinkSteps {
  int (*read_bpru)(ColorlinkRun*) = nullptr;     // step 7
  int (*read_inputs)(ColorlinkRun*) = nullptr;   // step 10
  int (*merge)(ColorlinkRun*) = nullptr;         // step 11
  int (*write_output)(ColorlinkRun*) = nullptr;  // step 12
};

// colorlink_built_steps: the steps of the program.
ColorlinkSteps colorlink_built_steps();

// colorlink_main: the whole run. Returns the exit status 0 or 32; a fatal
// condition ends the process with 64 (colorlink_exit) and publishes none
// of the run's outputs.
int colorlink_main(int argc, const char* const* argv, const ColorlinkSteps& steps);

// colorlink_choose_files: step 6, the files of the run by the file counts,
// the command line first. False, with the message printed, when a kind of
// file is missing or named more than once.
bool colorlink_choose_files(ColorlinkRun* run);

// colorlink_print_warning_summary: step 13, the counters above 0 with their
// labels. Result: true when anything was printed.
bool colorlink_print_warning_summary();
