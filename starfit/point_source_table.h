// starfit's point-source table: a TARN table of 28 possible columns, of
// which switches decide the ones written, with the run statistics in its
// header, the log and the qa file.
//
// Built so far: the columns and their switches, the statistics with their
// echo and the qa file, and the header rows (row count, column names and
// types). Rows are not recorded yet, so a table holds no data rows.
#pragma once

#include <vector>

#include "pixcore/file.h"
#include "pixcore/table_output.h"

namespace starfit {

inline constexpr int kOutColumns = 28;
extern char const* OUT_COLUMN_LABEL[kOutColumns];
// One type letter per column (the first 28 letters are used).
extern char const OUT_COLUMN_DATATYPE[];

class MyTableOutputList : public pixcore::TableOutputList {
 public:
  // Counts of detections by fit status, the histograms by number of
  // sources (entry k - 1 for k sources), the passive-deblend counts and
  // the sums of chi-square per degree of freedom of the rows written.
  struct Statistics {
    int c2 = 0, c1 = 0, cm1 = 0, cm2 = 0, cm3 = 0, cm4 = 0, c0 = 0;
    std::vector<int> good, bad;
    int pass_good_det = 0, pass_bad_det = 0, pass_good_ps = 0, pass_bad_ps = 0;
    double s_all = 0.0, s_good = 0.0, s_bad = 0.0;
  };

  double conversion_factor = 1.0;
  int row_count = 0;
  int snr_switch = 0;
  int radec_switch = 0;       // the bare option -radec, else the namelist's Output_RA_Dec
  int background_switch = 0;
  int badim_switch = 0;
  int fit_area_switch = 0;
  int ps_chi2_switch = 0;
  int max_number_ps = 0;
  Statistics stats;

  // The table named by `descriptor`; `ra_dec` is Output_RA_Dec's
  // descriptor (RHO_MAX's is not used here).
  MyTableOutputList(char const** descriptor, char const** ra_dec, char const** rho_max,
                    short level, int n, char const** labels, char const* types);

  // The flux conversion factor from the first frame of the image list:
  // the pixel area [deg^2] times the microjansky per square degree of its
  // BUNIT; 1.0 (with a warning) for a missing or unknown unit. Echoed with
  // the output flux units.
  void FindConversionFactor(pixcore::File& image_list);
  // The statistics into the echo (and the qa file, when named: it then
  // becomes required, starts with "TotalNPointSource %d" and ends with the
  // whole echo).
  void AddStats(pixcore::File& qa);
  // The row count, the column-name row and the type row of the columns
  // the switches leave in, then the rows.
  void WriteData() override;

 private:
  bool Present(int column) const;
  void WriteNameRow();
  void WriteTypeRow();
  void AddSuccessStats(int* total_good);
  void AddFailureStats(pixcore::File& qa, int total_good);
};

}  // namespace starfit
