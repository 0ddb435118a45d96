// noisegauge: a signal-to-noise image and a noise image from one input
// image. The noise is estimated from the data in a grid of sample boxes and
// interpolated between them, or computed per pixel from the instrument
// noise model. The steps run over the records below, which live for the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Denominator types (the noise estimator).
constexpr int kNoisegaugeStdDev = 1;
constexpr int kNoisegaugeDataScale = 2;
constexpr int kNoisegaugeGaussDev = 3;
constexpr int kNoisegaugeModel = 4;
constexpr int kNoisegaugeUnknown = 64;

// Data planes processed.
constexpr int kNoisegaugeAllPlanes = 1;
constexpr int kNoisegaugeFirstPlane = 2;
constexpr int kNoisegaugeLastPlane = 3;

struct NoisegaugeRunStatus {
  int status_code = 0;
  int debug = 0;
  int verbose = 0;
  int superverbose = 0;
};

// Every name is held whole, whatever its length. The outputs are stored
// with a leading "!" (an existing file is replaced).
struct NoisegaugeFilenames {
  std::string namelist;
  std::string input;
  std::string snr_output;
  std::string noise_output;
  std::string readnoise;
  std::string pmask;
  std::string dmask;
  std::string log = "stdout";
};

struct NoisegaugeOptions {
  int denominator = kNoisegaugeUnknown;
  double read_noise = 10.0;               // electrons, without a read-noise image
  std::vector<double> read_noise_plane;   // per pixel, model only
  double confusion_sigma = 20.0;          // electrons
  int edge = 0;                           // pixels excluded at each border
  double gain[4] = {5.0, 5.0, 5.0, 5.0};  // electrons per DN, read channels 1-4
  float trim_fraction = 1.0f;
  int data_plane = kNoisegaugeAllPlanes;
};

struct NoisegaugeImage {
  long nx = 0;
  long ny = 0;
  long planes = 1;
  std::vector<double> values;  // NAXIS1 fastest, plane after plane
  std::vector<std::int32_t> pmask;
  std::vector<std::int32_t> dmask;
  int pmask_bits = 16384;
  int dmask_bits = 16384;
};

struct NoisegaugeNoise {
  long nx = 0;
  long ny = 0;
  long planes = 1;     // processed planes
  int box_length = 0;  // 0: the whole image
  int box_height = 0;
  std::vector<int> bad_counts;  // per box, index j * box columns + i
  std::vector<double> values;
};

// Everything one run holds.
struct NoisegaugeRun {
  NoisegaugeFilenames names;
  std::string ancillary = ".";
  int ancillary_given = 0;
  int denominator_option = 0;  // the -den value; 0 when not given
  NoisegaugeOptions options;
  NoisegaugeImage image;
  NoisegaugeNoise noise;
  NoisegaugeRunStatus status;
};

// The steps, in the order noisegauge_main runs them. Each step after the
// option parsing does nothing when the status code is already set; the log
// is always written.
void noisegauge_init(NoisegaugeRun& run);
void noisegauge_parse_namelist(int argc, char** argv, NoisegaugeRun& run);
void noisegauge_parse_args(int argc, char** argv, NoisegaugeRun& run);
void noisegauge_expand_envvar(NoisegaugeRun& run);
void noisegauge_read_data(NoisegaugeRun& run);
void noisegauge_compute(NoisegaugeRun& run);
void noisegauge_output(NoisegaugeRun& run);
void noisegauge_log(NoisegaugeRun& run, double processor_seconds);
void noisegauge_exit(NoisegaugeRun& run);

// The whole run; returns the status code (the exit status is its low byte).
int noisegauge_main(int argc, char** argv);
