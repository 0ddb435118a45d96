// idlookup: finds one source's records in the products of a colorlink run
// (the band-merged table, the detection files, the dump tables), shows
// them on the terminal and writes, on request, a GUI file and a table file.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "merge/common/line_file.h"
#include "merge/common/merge_columns.h"
#include "support/lines/line_writer.h"
#include "support/output/output_batch.h"
#include "support/output/output_stream.h"

inline constexpr const char* kIdlookupVersion = "1.61 A70501";
inline constexpr int kIdlookupUsageStatus = 32;
inline constexpr int kIdlookupFileStatus = 64;

// Ends the run: thrown after the message is printed, caught by the driver.
struct IdlookupExit {
  int status;
};

// The command line.
struct IdlookupSettings {
  std::string list_file;
  char mode = 'M';          // 'm', 'M', 'A' or 'd'
  std::string target;       // 25 characters, left-adjusted
  int band = -1;            // -b; -1 when not given
  bool has_band = false;
  std::string gui_file;     // empty: none
  std::string table_file;   // empty: none
  float width = 10.0f;      // -w
};

// The band tables and the names of the list file.
struct IdlookupBands {
  bool filled = false;
  int nbands = 0;
  int band[merge::kMaxBands + 1] = {};
  std::string merged_file;
  std::vector<std::string> detection_files;  // [0] for band[1] ...
  std::vector<std::string> dump_files;       // empty: the pass has no dumps
};

// One pass: its kind, band and identifier, and what it found.
struct IdlookupPass {
  bool detection = false;  // false: the merged-source table
  bool colour = false;
  int band = -1;
  std::string target;
  std::string source_file;
  std::string header, types, row;  // H, T and the found row R
  merge::Column column;
};

// The limits of the table file's columns and the found detection's place.
struct IdlookupTableLimits {
  bool wanted = false;
  std::size_t srcid_end = 0;  // 0-based
  merge::Column global_x, global_y, flux, delta_flux;
  std::size_t delta_xy_end = 0;
  float x0 = 0.0f, y0 = 0.0f;
};

// The run's state: terminal, outputs, colour and dump counts.
struct IdlookupRun {
  IdlookupSettings settings;
  IdlookupBands bands;
  IdlookupTableLimits table;
  skyweave::lines::LineWriter* terminal = nullptr;
  skyweave::OutputBatch batch;
  std::unique_ptr<skyweave::OutputStream> gui;
  std::unique_ptr<skyweave::lines::LineWriter> gui_lines;
  int colour_index = 0;
  long long dump_records = 0;  // over the whole run
};

// idlookup_run: the whole program; returns the exit status (0, 32, 64).
int idlookup_run(int argc, char** argv);

// The usage text.
void idlookup_usage(skyweave::lines::LineWriter* out);

// idlookup_parse: the command line into run->settings. Throws IdlookupExit.
void idlookup_parse(int argc, char** argv, IdlookupRun* run);

// idlookup_read_list: the list file for one pass (bands, names, the pass's
// source file and dumps). Throws IdlookupExit.
void idlookup_read_list(IdlookupRun* run, IdlookupPass* pass);

// idlookup_search: H, T and the found row of the pass. Throws IdlookupExit.
void idlookup_search(IdlookupRun* run, IdlookupPass* pass);

// idlookup_member_ids: mode "A": the merged row's identifier per band
// (index k for band[k]). Throws IdlookupExit.
std::vector<long long> idlookup_member_ids(IdlookupRun* run, const IdlookupPass& pass);

// idlookup_gui_lines: the two GUI lines of a found row or dump record.
void idlookup_gui_lines(IdlookupRun* run, const std::string& header, const std::string& row,
                        int band);

// idlookup_display: the segments of H and R and the closing line.
void idlookup_display(IdlookupRun* run, const IdlookupPass& pass);

// idlookup_dumps: the dump records that name the pass's source.
void idlookup_dumps(IdlookupRun* run, const IdlookupPass& pass);

// idlookup_table_limits: getdc and the found detection's X0, Y0.
void idlookup_table_limits(IdlookupRun* run, const IdlookupPass& pass);

// idlookup_table_file: the table file after the last pass.
void idlookup_table_file(IdlookupRun* run);

// Fails with exit 64 after "ERROR: EOF in source file while reading header"
// and "File: " with the name.
[[noreturn]] void idlookup_header_eof(IdlookupRun* run, const std::string& name);
// Shared by the steps: fail with exit 64 after "ERROR: File not found: ".
[[noreturn]] void idlookup_not_found(IdlookupRun* run, const std::string& name);
// Opens `name` for reading (recorded as an input of the run), or fails
// with "ERROR: File not found: ".
std::unique_ptr<merge::LineFile> idlookup_open(IdlookupRun* run, const std::string& name);
// Opens an output of the run in its batch; fails with exit 64.
std::unique_ptr<skyweave::OutputStream> idlookup_output(IdlookupRun* run,
                                                        const std::string& name);
