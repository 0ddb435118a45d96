// colorlink's namelist section COLORLINKIN: the record of the values read
// (each "not given" until read) and the steps that read and apply it.
#pragma once

#include <string>

#include "merge/colorlink/colorlink_files.h"

constexpr double kNlUnsetDouble = -999.9;
constexpr float kNlUnsetFloat = -999.9f;
constexpr int kNlUnsetInt = -999;
constexpr int kNlUnsetFlag = -1;                     // Status_Check_Flag, Status_Threshold
constexpr char kNlUnsetChoice = 9;                   // Dump, Project
constexpr std::size_t kColorlinkMaxColumnName = 15;  // optional column names, blank texts

struct ColorlinkNamelist {
  std::string input[kColorlinkMaxBands] = {kColorlinkNone, kColorlinkNone, kColorlinkNone,
                                           kColorlinkNone, kColorlinkNone, kColorlinkNone,
                                           kColorlinkNone};
  int input_mentions[kColorlinkMaxBands] = {0, 0, 0, 0, 0, 0, 0};
  int input_count = 0;
  std::string output = kColorlinkNone;
  std::string stat = kColorlinkNone;
  std::string counts = kColorlinkNone;
  std::string bpru = kColorlinkNone;
  std::string dump_base = kColorlinkNone;
  int trace_ps[kColorlinkMaxBands] = {0, 0, 0, 0, 0, 0, 0};
  char dump = kNlUnsetChoice;
  char project = kNlUnsetChoice;
  double chisq_denom_min = kNlUnsetDouble;
  double epsilon = kNlUnsetDouble;
  double sig_min = kNlUnsetDouble;
  float chi_sq_max = kNlUnsetFloat;
  float pseudo_chi_sq_max = kNlUnsetFloat;
  float lr_scale_fact = kNlUnsetFloat;
  float pseudo_pos_sf = kNlUnsetFloat;
  float pseudo_phot_sf = kNlUnsetFloat;
  float x_window = kNlUnsetFloat;
  float y_window = kNlUnsetFloat;
  int status_check_flag = kNlUnsetFlag;
  int status_threshold = kNlUnsetFlag;
  float snr_threshold[kColorlinkMaxBands];
  float snr_bin[9];
  std::string opt_column[kColorlinkMaxOptCols];
  int opt_column_count = 0;
  std::string int_blank = kColorlinkNone;
  std::string real_blank = kColorlinkNone;
  int warning_max = kNlUnsetInt;
  int nl_print = 0;

  ColorlinkNamelist();
};

// read_namelist: reads the section COLORLINKIN of `fname` into `nl` and
// checks it, printing each message as its condition is met.
//   Returned: counts  the namelist's file-name counts (nl_inputs, nl_output,
//                     nl_counts, nl_stat)
//             nl      the values read
//   Result:   1, -1 (warnings printed) or 0 (a fatal error, message printed)
int read_namelist(const std::string& fname, ColorlinkFileCounts* counts, ColorlinkNamelist* nl);

// colorlink_read_section: the key handling of read_namelist over the text
// of a namelist file, without the file (the fuzz target's entry).
int colorlink_read_section(const std::string& text, const std::string& fname,
                           ColorlinkFileCounts* counts, ColorlinkNamelist* nl);

// check_blank_value: stores an Int_Blank or Real_Blank text and its width.
//   Given:    value  the text (quotes removed); key  "Int_Blank" or "Real_Blank"
//   Returned: stored  the record's text, when accepted
//   Result:   1, or -1 with the warning printed when the text holds a
//             white-space character or more than 15 characters
int check_blank_value(const std::string& value, const char* key, std::string* stored);

// check_alt_values: applies the namelist values to the run settings; needs
// `project` settled. Result: 1, or -1 when warnings were printed.
int check_alt_values(const ColorlinkNamelist& nl);
