// tallycheck: the spectral-combination summary of a band-merged table:
// per combination the usable rows, the totals, and on request the clean
// lists, a combination table and the average position variances.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "merge/common/line_file.h"
#include "merge/common/merge_columns.h"
#include "support/lines/line_writer.h"
#include "support/output/output_batch.h"
#include "support/output/output_stream.h"

inline constexpr const char* kTallycheckVersion = "1.61 A61214";
inline constexpr int kTallycheckUsageStatus = 32;
inline constexpr int kTallycheckFileStatus = 64;

// Ends the run: thrown after the message is printed, caught by the driver.
struct TallycheckExit {
  int status;
};

struct TallycheckSettings {
  std::string table_file;  // -b
  std::string qa_file;     // -q
  bool snr_given = false;
  float snr_min[merge::kMaxBands + 1] = {0, 10, 10, 10, 10, 10, 10, 10};
  int clean_kind = 0;            // -c
  long long requested = -1;      // -k / -K; -1: no combination table
  std::string requested_text;
  bool use_all = false;          // -u
};

// The columns of the table's first header line.
struct TallycheckLayout {
  int nbands = 0;
  int band[merge::kMaxBands + 1] = {};
  merge::Column cnf_flg, cnf_flh;
  bool has_flh = false;
  merge::Column value[merge::kMaxBands + 1], delta_x[merge::kMaxBands + 1],
      delta_y[merge::kMaxBands + 1], srcid[merge::kMaxBands + 1];
  std::size_t idnum_end = 0;  // 0-based
  std::string header;
};

struct TallycheckTotals {
  long long usable = 0, sum_ndet = 0, sum_nabove = 0;
  long long per_combination[128] = {};
  double sum_dx2[merge::kMaxBands + 1] = {}, sum_dy2[merge::kMaxBands + 1] = {};
  long long terms[merge::kMaxBands + 1] = {};
};

// An output of the run with its line writer.
struct TallycheckOutput {
  std::string name;
  std::unique_ptr<skyweave::OutputStream> stream;
};

struct TallycheckRun {
  TallycheckSettings settings;
  TallycheckLayout layout;
  TallycheckTotals totals;
  bool averaging = true;
  skyweave::lines::LineWriter* terminal = nullptr;
  skyweave::OutputBatch batch;
  TallycheckOutput clean_list, combination_table;
  std::vector<std::string> labels;  // [c] for c = 1 .. 2^nbands - 1
};

// tallycheck_run: the whole program; returns the exit status (0, 32, 64).
int tallycheck_run(int argc, char** argv);

void tallycheck_usage(skyweave::lines::LineWriter* out);
// The command line into run->settings. Throws TallycheckExit.
void tallycheck_parse(int argc, char** argv, TallycheckRun* run);

// binary: |n| in base 2 in a 32-character text (m digits; m < 1: as many as
// n needs), "-" in front for a negative n. Messages of the run printed once.
std::string binary(long long n, int m, skyweave::lines::LineWriter* out);
// maketfmt: `text` in a field of exactly n characters (right-aligned when
// shorter, cut when longer); makefmt: "\ " and that field.
std::string maketfmt(const std::string& text, std::size_t n);
std::string makefmt(const std::string& text, std::size_t n);
// aloha: the rest of the start banner (flag 1) or the end banner.
void aloha(int flag);

// The header lines and columns. Throws TallycheckExit.
void tallycheck_header(TallycheckRun* run, merge::LineFile* in);
// The rows, until the end of the table. Throws TallycheckExit.
void tallycheck_rows(TallycheckRun* run, merge::LineFile* in);
// The QA file and the position-variance table. Throws TallycheckExit.
void tallycheck_summary(TallycheckRun* run);

// Fails with exit 64 after "ERROR: could not write " and the name.
[[noreturn]] void tallycheck_write_failed(TallycheckRun* run, const std::string& name);
// Opens an output of the run; fails with "ERROR: could not write ".
TallycheckOutput tallycheck_output(TallycheckRun* run, const std::string& name);
// Commits an output into the run's batch; fails with "ERROR: could not write ".
void tallycheck_commit(TallycheckRun* run, TallycheckOutput* out);
