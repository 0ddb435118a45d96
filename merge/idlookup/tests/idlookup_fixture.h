// The products of one three-band colorlink run (bands 1, 2 and 5, expanded
// dumps), written in colorlink's formats: the band-merged table, the
// detection files it read, the dump tables and the list file naming them.
#pragma once

#include <string>
#include <vector>

#include "merge/common/tests/table_text.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace idlookup_test {

struct Detection {
  int srcid;
  double x, y, flux;
};

// A merged row: the member srcid per band index (0: no member).
struct MergedRow {
  double x, y;
  std::vector<int> members;
};

struct DumpRow {
  int srcid, nsmch;
  double x, y, sflux;
  int pbnd, ptrid, npmch;
  double pflux, chisq, pschisq;
};

struct ColorlinkProducts {
  std::vector<int> bands;                       // band numbers, in band order
  std::vector<MergedRow> merged;                // IDNum = row number from 1
  std::vector<std::vector<Detection>> detections;  // per band index
  std::vector<std::vector<DumpRow>> dumps;         // per band index
};

// The run of the tests: seven merged rows; IDNum 3 has members in bands 1
// and 5 only; the band-1 seed 5 (IDNum 2) has candidates in bands 2 and 5.
ColorlinkProducts standard_products();

// The texts in colorlink's formats.
std::string merged_table_text(const ColorlinkProducts& p);
std::string detection_text(int band, const std::vector<Detection>& rows);
std::string dump_text(int band, const std::vector<DumpRow>& rows);

// Writes merged.tbl, det<band>.tbl, run_<band>.tbl and list.txt (with the
// dump names when `with_dumps`) into dir.
void write_products(const skyweave::synth::TempDir& dir, const ColorlinkProducts& p,
                    bool with_dumps = true);

// Runs idlookup in dir.
skyweave::testing::ProgramResult run_idlookup(const skyweave::synth::TempDir& dir,
                                              const std::vector<std::string>& args);

using merge_test::lines_of;

}  // namespace idlookup_test
