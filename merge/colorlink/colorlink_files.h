// The files of a colorlink run, the trace ids and the counts of how often
// each kind of file was named, by which the driver chooses between the
// command line and the namelist.
#pragma once

#include <cstddef>
#include <string>

#include "merge/colorlink/colorlink_settings.h"

constexpr const char* kColorlinkNone = "NONE";  // a file name not given
constexpr std::size_t kColorlinkMaxName = 255;  // longest file name taken

// How often each kind of file was named. The printed counter holds one
// decimal digit per kind (see colorlink_file_spec_counter).
struct ColorlinkFileCounts {
  int cmd_inputs = 0;  // -i options
  int cmd_output = 0;  // -o
  int cmd_counts = 0;  // -q
  int cmd_stat = 0;    // -s
  int nl_inputs = 0;   // 1 when the namelist named an input list
  int nl_output = 0;   // Output_KX_Filename keys
  int nl_counts = 0;   // Output_SPCMB_Filename keys
  int nl_stat = 0;     // Output_STAT_Filename keys
};

// colorlink_file_spec_counter: the counts as one number, digit by digit
// from the units: -i, -o, -q, -s, namelist inputs, Output_KX_Filename,
// Output_SPCMB_Filename, Output_STAT_Filename. Each digit is its count
// capped at 9, so ten repeats of one kind never read as another kind.
int colorlink_file_spec_counter(const ColorlinkFileCounts& c);

struct ColorlinkFiles {
  std::string input[kColorlinkMaxBands] = {kColorlinkNone, kColorlinkNone, kColorlinkNone,
                                           kColorlinkNone, kColorlinkNone, kColorlinkNone,
                                           kColorlinkNone};
  int input_count = 0;  // names given, also those beyond the seventh
  std::string namelist = kColorlinkNone;
  std::string output;                   // the merged-source table: no default
  std::string counts = kColorlinkNone;  // spectral-combination counts file
  std::string stat = kColorlinkNone;    // statistics file
  std::string bpru = kColorlinkNone;    // band-pair registration uncertainties
  std::string dump_base = kColorlinkNone;
};

// The sources to trace: entry k < 7 the srcid (IDNum) of a source of input
// list k, 0 for none; entry 7 the number of entries given.
struct ColorlinkTraceIds {
  int id[kColorlinkMaxBands + 1] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// What the command line gave.
struct ColorlinkCommand {
  ColorlinkFiles files;
  ColorlinkFileCounts counts;
  ColorlinkTraceIds trace;
  bool project_given = false;  // -p was given
};

inline bool colorlink_name_given(const std::string& name) { return name != kColorlinkNone; }
