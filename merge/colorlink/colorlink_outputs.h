// The outputs of a colorlink run as one set: the merged-source table, the
// counts file, the statistics file and the dump tables. Every output is
// begun (its temporary reserved) before any list is read, so a name that
// is an input of the run or another output of it ends the run before any
// work; each writer then takes its open stream by name and commits it into
// the run's batch, and the driver publishes the batch once the last step
// has succeeded. A run that ends on a fatal error publishes nothing.
#pragma once

#include <cstdio>
#include <string>

#include "merge/colorlink/colorlink_files.h"

// colorlink_record_inputs: every input of the run (the lists, the BPRU
// table, the namelist file) is recorded, so that no output may replace one.
void colorlink_record_inputs(const ColorlinkFiles& files);

// colorlink_begin_outputs: begins every output of the run: the table, the
// counts file, for project 1 the statistics file, and with a dump the dump
// table of every band that can occur (base name, band 1..7, ".tbl").
//   Result: false, with "Can't open file %s" printed, when one cannot be
//           begun (an input of the run, another output, no room)
bool colorlink_begin_outputs(const ColorlinkFiles& files);

// colorlink_dump_name: the dump table of the absolute band `band` (0..6).
std::string colorlink_dump_name(const std::string& base, int band);

// colorlink_output_stream: the open stream of output `name`, null when it
// was not begun (the writer then reports "Can't open file").
std::FILE* colorlink_output_stream(const std::string& name);

// colorlink_finish_output: output `name` is complete; its temporary joins
// the run's batch. False when a write to it failed (the reason printed).
bool colorlink_finish_output(const std::string& name);

// colorlink_publish_outputs: every finished output under its name; the
// outputs begun but never finished (dumps of bands not in the run) are
// removed. False, with the reason printed, when one could not be renamed.
bool colorlink_publish_outputs();

// colorlink_discard_outputs: removes every temporary of the run, finished
// or not (for tests that run the driver's steps again in one process).
void colorlink_discard_outputs();
