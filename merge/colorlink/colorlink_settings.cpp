/*
 * Holds the process-wide settings and warning counters and gives them their starting values. The
 * definitions carry no initialisers, so colorlink_reset_settings is the one place that sets the
 * defaults. A static object calls it before main, and a later call brings a used process back to
 * the same state.
 */
#include "merge/colorlink/colorlink_settings.h"

#include <algorithm>
#include <cstring>

char version_num_and_date[32];
char project;
char dump_option;
char verbose_mode;
double chisqd_denom_min;
double epsilon;
double pseudo_pos_sclfct;
double pseudo_phot_sclfct;
double sig_min;
double var_min;
double x_y_window[2];
float threshold[2];
float looser_threshold[2];
float snr_threshold[8];
float snr_bin[10];
int status_check_flag;
int status_threshold;
int max_warning_count;
char int_blank[32];
char real_blank[32];
int blank_width[3];
int snr_value_flag;
int status_value_flag;
int long_axis;
int abs_band[kColorlinkMaxBands];
int infile_no[kColorlinkMaxBands];
int warning_flag_io;
int warning_flag_proc;
int div_by_zero_count[4];
int neg_sqrt_count[10];
int neg_chi_sqr_count;

namespace {

// The initial values, set before main runs.
struct InitialSettings {
  InitialSettings() { colorlink_reset_settings(); }
} initial_settings;

}  // namespace

void colorlink_reset_settings() {
  std::strcpy(version_num_and_date, "1.39 A50707");
  project = 9;
  dump_option = 0;
  verbose_mode = 0;
  chisqd_denom_min = 1e-10;
  epsilon = 1e-12;
  pseudo_pos_sclfct = 1.0;
  pseudo_phot_sclfct = 0.0;
  sig_min = 0.03;
  // The square of sig_min, 0.03 x 0.03 = 0.0009; a change to one default needs the other changed
  // with it.
  var_min = 0.0009;
  x_y_window[0] = x_y_window[1] = 10.0;
  threshold[0] = threshold[1] = 36.0f;
  looser_threshold[0] = looser_threshold[1] = 54.0f;
  std::fill(snr_threshold, snr_threshold + 8, 10.0f);
  // The last element is a count, not an edge: 4 means that only 20, 50, 100 and 1000 are used.
  const float bins[10] = {20.0f,   50.0f,   100.0f,  1000.0f, -999.9f,
                          -999.9f, -999.9f, -999.9f, -999.9f, 4.0f};
  std::copy(bins, bins + 10, snr_bin);
  status_check_flag = 0;
  status_threshold = 0;
  max_warning_count = 10;
  std::strcpy(int_blank, "-999");
  std::strcpy(real_blank, "-9.9e+09");
  // Text length plus one for the bar: "-9.9e+09" has 8 characters and gives 9, "-999" has 4 and
  // gives 5.
  blank_width[0] = 9;
  blank_width[1] = 5;
  blank_width[2] = 5;
  snr_value_flag = -1;
  status_value_flag = -1;
  long_axis = 1;
  std::fill(abs_band, abs_band + kColorlinkMaxBands, -1);
  std::fill(infile_no, infile_no + kColorlinkMaxBands, 0);
  warning_flag_io = 1;
  warning_flag_proc = 1;
  std::fill(div_by_zero_count, div_by_zero_count + 4, 0);
  std::fill(neg_sqrt_count, neg_sqrt_count + 10, 0);
  neg_chi_sqr_count = 0;
}
