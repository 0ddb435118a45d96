// colorlink's run settings: one process-wide value each, set by the command
// line, the namelist and the list reader (which turns the arcsecond values
// into pixels of the common frame) and read by every later step. After the
// settings are settled only the warning counters and flags change.
#pragma once

constexpr int kColorlinkMaxBands = 7;     // input lists of one run
constexpr int kColorlinkMaxOptCols = 32;  // optional input table columns
constexpr int kColorlinkWarningStatus = 32;
constexpr int kColorlinkFailureStatus = 64;

extern char version_num_and_date[32];  // banner and table header
extern char project;                   // 1 ORLIX, 2 QUARN, 9 not yet given
extern char dump_option;               // 0 none, 1 basic, 2 expanded
extern char verbose_mode;              // 0 quiet, 1 major steps, 2 details
extern double chisqd_denom_min;        // smallest usable chi-square denominator
extern double epsilon;                 // determinant limit of the 2x2 inversion
extern double pseudo_pos_sclfct;       // read, used by no step
extern double pseudo_phot_sclfct;      // read, used by no step
extern double sig_min;                 // smallest position uncertainty [arcsec, then px]
extern double var_min;                 // sig_min squared
extern double x_y_window[2];           // search half-widths [arcsec, then px]
extern float threshold[2];             // chi-square limit, confusion limit
extern float looser_threshold[2];      // rejection limits
extern float snr_threshold[8];         // [b] per band index; [7] the smallest
extern float snr_bin[10];              // [0..8] bin edges; [9] edges in use
extern int status_check_flag;          // 0 off, 1 or 2
extern int status_threshold;
extern int max_warning_count;              // prints of each kind of warning
extern char int_blank[32];                 // text of a missing integer
extern char real_blank[32];                // text of a missing real
extern int blank_width[3];                 // real, int, char blank widths (length + 1)
extern int snr_value_flag;                 // optional column "SNR", -1 none
extern int status_value_flag;              // optional column "status", -1 none
extern int long_axis;                      // 0 X, 1 Y: axis of sorting and search
extern int abs_band[kColorlinkMaxBands];   // absolute band 0..6 of each band index
extern int infile_no[kColorlinkMaxBands];  // input position of each band index
extern int warning_flag_io;                // -1 once an input/output warning was printed
extern int warning_flag_proc;              // -1 once a processing warning was printed
extern int div_by_zero_count[4];           // anomalously small denominators
extern int neg_sqrt_count[10];             // square roots of negative numbers
extern int neg_chi_sqr_count;              // negative chi-square values

// colorlink_reset_settings: every setting back to its initial value, so a
// test can run the driver's steps again in one process.
void colorlink_reset_settings();
