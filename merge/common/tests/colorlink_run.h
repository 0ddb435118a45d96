// A real colorlink run for the report tools' tests: seeded objects with
// close companions seen in bands 1, 2 and 5, the lists carrying SNR,
// Delta_X and Delta_Y as optional columns, merged with expanded dumps.
#pragma once

#include <string>
#include <vector>

#include "synth/merge_catalogues.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace merge_test {

struct ColorlinkRun {
  skyweave::synth::MergeField field;     // the sources of band index 0, 1, 2
  std::vector<std::string> lists;        // "det1.tbl", "det2.tbl", "det5.tbl"
  skyweave::testing::ProgramResult run;  // colorlink's run
};

// Writes the lists into dir and runs colorlink there: the table
// "merged.tbl", the counts file "counts.txt" and the dumps "run_<band>.tbl".
ColorlinkRun colorlink_run(const skyweave::synth::TempDir& dir, int objects, unsigned seed);

}  // namespace merge_test
