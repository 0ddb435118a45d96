// slitadjust: multiplies the flux and error of every row of a spectrum
// table by a correction interpolated in wavelength from a tuning table.
#pragma once

#include <cstddef>
#include <vector>

// Tuning rows read at most.
inline constexpr int kSlitMaxTunes = 5000;
// Characters of a file name, with its end.
inline constexpr int kSlitNameSize = 256;
// osk_tune's result when a table cannot be opened: the process ends with
// 64 and no end line.
inline constexpr int kSlitOpenFailure = -1;
// Exit status of an open failure.
inline constexpr int kSlitOpenExitStatus = 64;
// do_update's result when the row arrays cannot be allocated.
inline constexpr int kSlitNoMemory = 64;

// The run's parameters, the targets of the optrack declarations.
struct SlitParams {
  char infile[kSlitNameSize] = "";
  char tunefile[kSlitNameSize] = "";
  char outfile[kSlitNameSize] = "";
  int verbosity = 1;
};

// The tuning table: strictly increasing wavelengths and their corrections.
struct SlitTuning {
  std::vector<double> wavelength;
  std::vector<double> correction;
};

// osk_tune: the whole run. Result 0; 1 at the first failure;
// kSlitOpenFailure when a table cannot be opened.
int osk_tune(int argc, char** argv);

// slitadjust_declare: the four parameter declarations (also read by the
// doc dump).
void slitadjust_declare(SlitParams* params);

// parse_params: declares and parses the parameters, prints the begin line.
// Result 0; 1 when the command line is refused (optrack's messages printed).
int parse_params(int argc, char** argv, SlitParams* params);

// tio_getind: *index = the column named `name` of table h.
// Result 0; -1 when it is missing (message printed).
int tio_getind(int h, const char* name, int* index);

// read_retune_file: reads the tuning table `name` into *tuning.
// Result 0; 1 on failure (message printed).
int read_retune_file(const char* name, int verbosity, SlitTuning* tuning);

// slit_first_greater: the index of the first of the increasing values w
// strictly greater than x, w.size() when there is none (x NaN included):
// std::upper_bound's result.
std::size_t slit_first_greater(const std::vector<double>& w, double x);

// interpolate_correction: the correction at wavelength x, linear between
// the entries around it; -1.0 (message printed) when x is below the first
// wavelength, at or beyond the last one, or NaN.
double interpolate_correction(const SlitTuning& tuning, double x);

// do_update: writes the corrected copy of table `infile` as `outfile`.
// Result 0; 1 on failure (nothing written); kSlitNoMemory when the row
// arrays cannot be allocated; kSlitOpenFailure when a table cannot be
// opened (message printed).
int do_update(const SlitParams& params, const SlitTuning& tuning);
