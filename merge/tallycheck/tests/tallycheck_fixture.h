// Band-merged tables as colorlink writes them (three bands 1, 2, 5; the
// optional columns SNR, Delta_X and Delta_Y carried per band), from seeded
// rows, and colorlink's spectral-combination counts file of the same rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "merge/common/tests/table_text.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace tallycheck_test {

struct Member {
  int srcid = 0;  // 0: no member in this band (the blank segment)
  double flux = 0;
  std::string snr, dx, dy;  // the optional columns' texts
};

struct Row {
  std::string cnf;  // the CnfFlg characters
  std::vector<Member> members;
};

struct Table {
  std::vector<int> bands = {1, 2, 5};
  std::vector<Row> rows;
  int delta_bands = 3;  // band indices (from the first) that carry Delta_X_ and Delta_Y_
};

// `n` seeded rows: members in random bands, SNR from 0.5 to 40, some
// CnfFlg characters 2 or X.
Table seeded_table(std::uint64_t seed, int n);

std::string table_text(const Table& t);
std::string counts_file_text(const Table& t);

// Writes the table as dir/merged.tbl and runs tallycheck there with `args`.
skyweave::testing::ProgramResult run_tallycheck(const skyweave::synth::TempDir& dir,
                                                const Table& t,
                                                const std::vector<std::string>& args);

using merge_test::lines_of;

}  // namespace tallycheck_test
