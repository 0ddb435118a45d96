// The step sequence of noisegauge, its path expansion, run log and exit.
#include <cstdio>
#include <ctime>
#include <string>

#include "background/noisegauge/noisegauge.h"
#include "support/common/processor_seconds.h"
#include "support/runlog/expand_envvar.h"
#include "support/runlog/log_frame.h"

namespace {

namespace runlog = skyweave::runlog;

// Takes one NoisegaugeRun through the program: noisegauge_main sets it up, reads the namelist and
// arguments, expands the names, then reads, computes and writes. Each step gets the same run and
// finds out from its status whether an earlier one failed, as noisegauge_expand_envvar does. The
// log comes after the output because it reports the final status together with the parameters.
// noisegauge_exit must follow the log, since it resets the noise record that log_parameters reads.
const runlog::RunLogTexts kTexts{
    "NOISEGAUGE",
    1.5,
    "noisegauge_errcodes.h",
    "noisegauge_log_writer: Message-code file = %s\n",
    "noisegauge_log_writer: Could not open noisegauge_errcodes.h\n",
    "noisegauge_log_writer: Error in decoding error message\n",
};

// Expands `name` in place; an output name keeps its leading "!".
void expand(std::string& name, bool verbose, bool output) {
  name = runlog::expand_envvar_string(name, runlog::PieceRule::kWholePiece);
  if (verbose) {
    // The + 1 steps over the "!", so an output name needs at least one character. The caller
    // passes output as true only for names that are not empty.
    std::printf("noisegauge_expand_envvar: %s\n", output ? name.c_str() + 1 : name.c_str());
  }
}

std::string without_bang(const std::string& stored) {
  // substr(1) on an empty string throws std::out_of_range, hence the test. "!snr.fits" becomes
  // "snr.fits".
  return stored.empty() ? "" : stored.substr(1);
}

void log_parameters(std::FILE* log, const NoisegaugeRun& run) {
  static const char* kTypes[] = {"STDDEV\n", "DATASCALE\n", "GAUSSDEV\n", "KORU_MODEL\n"};
  const NoisegaugeFilenames& n = run.names;
  const NoisegaugeOptions& o = run.options;
  std::fprintf(log, "\nProgram %s, Version %2.1f\n", "NOISEGAUGE", 1.5);
  if (!n.namelist.empty()) std::fprintf(log, "Namelist File  = %s\n", n.namelist.c_str());
  if (!n.input.empty()) std::fprintf(log, "Input FITS Image = %s\n", n.input.c_str());
  if (!n.snr_output.empty()) {
    std::fprintf(log, "Output Image = %s\n", without_bang(n.snr_output).c_str());
  }
  if (!n.noise_output.empty()) {
    std::fprintf(log, "Noise Image = %s\n", without_bang(n.noise_output).c_str());
  }
  // Guards the table index below: type 3 reads kTypes[2], "GAUSSDEV". The table entries carry
  // their own newline, so the format has none.
  const bool known = o.denominator >= kNoisegaugeStdDev && o.denominator <= kNoisegaugeModel;
  std::fprintf(log, "Denominator type = %s", known ? kTypes[o.denominator - 1] : "UNKNOWN\n");
  const bool model = o.denominator == kNoisegaugeModel;
  // The box size comes from run.noise, not from the options. An unknown type prints no box lines
  // but still reaches the trim fraction below.
  if (known && !model) {
    std::fprintf(log, "Sample box length = %d\n", run.noise.box_length);
    std::fprintf(log, "Sample box height = %d\n", run.noise.box_height);
  }
  std::fprintf(log, "Edge Pixels Excluded = %d\n", o.edge);
  if (model) {
    std::fprintf(log, "Gain Channel 1 = %f Channel 2 = %f Channel 3 = %f Channel 4 = %f\n",
                 o.gain[0], o.gain[1], o.gain[2], o.gain[3]);
    // A read noise image takes precedence over the single value, so only one of them is logged.
    if (!n.readnoise.empty()) {
      std::fprintf(log, "Read Noise Image = %s \n", n.readnoise.c_str());
    } else {
      std::fprintf(log, "Read Noise = %f\n", o.read_noise);
    }
    std::fprintf(log, "Confusion Sigma = %f\n", o.confusion_sigma);
  } else {
    std::fprintf(log, "Trim Fraction = %f\n", o.trim_fraction);
  }
  std::fprintf(log, "Ancillary Data-File Path = %s\n", run.ancillary.c_str());
  std::fprintf(log, "Verbose flag = %d\n", run.status.verbose);
  std::fprintf(log, "Super-verbose flag = %d\n", run.status.superverbose);
  std::fprintf(log, "Debug flag = %d\n", run.status.debug);
}

}  // namespace

void noisegauge_expand_envvar(NoisegaugeRun& run) {
  // After a failure the names stay as given, the log name included, and noisegauge_log then opens
  // that unexpanded name.
  if (run.status.status_code != 0) return;
  const bool verbose = run.status.verbose != 0;
  NoisegaugeFilenames& n = run.names;
  if (!n.namelist.empty()) expand(n.namelist, verbose, false);
  // The input and log names are expanded even when empty; the others only when they were set.
  expand(n.input, verbose, false);
  if (!n.snr_output.empty()) expand(n.snr_output, verbose, true);
  if (!n.noise_output.empty()) expand(n.noise_output, verbose, true);
  if (!n.pmask.empty()) expand(n.pmask, verbose, false);
  if (!n.dmask.empty()) expand(n.dmask, verbose, false);
  expand(n.log, verbose, false);
}

void noisegauge_log(NoisegaugeRun& run, double processor_seconds) {
  const bool verbose = run.status.verbose != 0;
  runlog::LogDestination destination(
      run.names.log, verbose ? "noisegauge_log: Could not open Log File, using stdout\n" : nullptr);
  std::FILE* log = destination.stream();
  log_parameters(log, run);
  // The status code goes in by address, so whatever value the decoding leaves there is the one
  // noisegauge_main returns.
  const runlog::DecodedStatus status =
      runlog::decode_run_status(log, &run.status.status_code, run.ancillary, kTexts, verbose,
                                "noisegauge_log: Decoding messages...\n");
  std::fprintf(log, "noisegauge Status Message      0x%04x\n%s from Function 0x%04x: %s\n",
               status.message,
               status.message == 0 ? "Normal exit" : status.names.message_name.c_str(),
               status.function, status.names.function_name.c_str());
  runlog::write_run_times(log, processor_seconds);
  runlog::write_terminated(log, kTexts, "\n\n");
  if (verbose) std::printf("noisegauge_log_writer: Log Writer finished\n");
}

void noisegauge_exit(NoisegaugeRun& run) {
  // Assigning fresh values drops the old contents. Names and status stay, so the status code can
  // still be returned.
  run.image = NoisegaugeImage{};
  run.noise = NoisegaugeNoise{};
  run.options.read_noise_plane = {};
  if (run.status.verbose) std::printf("noisegauge_exit: Memory Deallocated.\n");
}

int noisegauge_main(int argc, char** argv) {
  const double start = module_processor_seconds();
  NoisegaugeRun run;
  noisegauge_init(run);
  noisegauge_parse_namelist(argc, argv, run);
  noisegauge_parse_args(argc, argv, run);
  noisegauge_expand_envvar(run);
  noisegauge_read_data(run);
  noisegauge_compute(run);
  noisegauge_output(run);
  // The time is taken before the call begins, so it covers every step from noisegauge_init to the
  // output but not the log itself.
  noisegauge_log(run, module_processor_seconds() - start);
  noisegauge_exit(run);
  return run.status.status_code;
}
