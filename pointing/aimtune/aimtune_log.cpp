// The run log of aimtune, on the run-control family's frame.
#include <cstdio>
#include <string>

#include "pointing/aimtune/aimtune_steps.h"
#include "support/runlog/log_frame.h"

// Writes the closing report of a run: file names, parameters, decoded status, run times and a
// final line. The public function opens the destination and calls the helpers in that order on one
// stream. The status helper hands the address of the code to the decoder, so the final line must
// read the code after that step.
const skyweave::runlog::RunLogTexts kAimtuneLogTexts{
    kAimtuneName,
    kAimtuneVersion,
    "aimtune_errcodes.h",
    "Message-code file = %s\n",
    "*** PTG_log_writer: Could not open aimtune_errcodes.h\n",
    "*** PTG_log_writer: Error in decoding error message.\n"};

namespace {

// An output name as the log shows it: without its leading "!".
const char* shown(const std::string& name) {
  // The result points into name and holds only while that string exists unchanged. A name of
  // "!out.tbl" is shown as "out.tbl", and an empty name comes back as it is.
  return !name.empty() && name[0] == '!' ? name.c_str() + 1 : name.c_str();
}

void write_names(std::FILE* log, const AimtuneFiles& files) {
  std::fprintf(log, "Program %s, Version %2.1f\n", kAimtuneName, kAimtuneVersion);
  // Each format needs exactly one %s, because the name is the single argument passed with it. The
  // order of the table is the order in the log.
  const std::pair<const char*, const std::string*> named[] = {
      {"Namelist File  = %s\n", &files.namelist},
      {"Input image list file = %s\n", &files.image_list},
      {"Input table list file = %s\n", &files.table_list},
      {"Input fiducial frame table = %s\n", &files.grf_table},
      {"Input Absolute RA, DEC source list = %s\n", &files.absolute_list},
      {"Output Table file (refined positions) = %s\n", &files.refined_table},
      {"Output Cartesian tangent shifts file = %s\n", &files.tangent_table},
  };
  for (const auto& [format, name] : named) {
    // A name left empty gets no line, so the log shows just the files that were set.
    if (!name->empty()) std::fprintf(log, format, shown(*name));
  }
  // In absolute mode the reference image is left out even when a name was given.
  if (!aimtune_absolute_mode(files) && !files.reference_image.empty()) {
    std::fprintf(log, "Input FITS Image reference filename = %s\n", files.reference_image.c_str());
  }
}

// Flags are printed as raw integers, so a value other than 0 or 1 appears in the log as it was
// set.
void write_parameters(std::FILE* log, const AimtuneParams& p, const AimtuneFiles& files,
                      const AimtuneStatus& status) {
  std::fprintf(log, "Input Search Radius (arcsec) = %f\n", p.max_search_radius);
  std::fprintf(log, "Input Max. Flux Difference for %s (percent) = %f\n",
               "frame-to-frame source matching", p.max_flux_diff);
  std::fprintf(log, "Input Max. Flux Difference for %s (percent) = %f\n",
               "frame-to-absolute source matching", p.max_flux_diff_absolutes);
  std::fprintf(log, "Input absolute flux scale factor = %f\n", p.abs_flux_scale_factor);
  std::fprintf(log, "Input flux threshold for source matching = %f\n", p.flux_threshold);
  std::fprintf(log, "Used the following \"brightest\" entries from each extraction table: %d\n",
               p.max_num_sources_per_image);
  std::fprintf(log, "Min. required number of sources to match between image pairs = %d\n",
               p.min_source_matches_per_pair);
  std::fprintf(log, "Read_xy_Extractions flag (0=no,1=yes) = %d\n", p.read_xy_extractions);
  std::fprintf(log, "Use_Apriori_Unc flag (0=no,1=yes) = %d\n", p.use_apriori_unc);
  std::fprintf(log, "Only_Refine_XY_Translations flag (0=no,1=yes) = %d\n",
               p.only_refine_xy_translations);
  // The condition is the name of the absolute list and not aimtune_absolute_mode, so without a
  // list the flag is not reported, even if it is set.
  if (!files.absolute_list.empty()) {
    std::fprintf(log, "Use_Only_Absolutes flag (0=no,1=yes) = %d\n", p.use_only_absolutes);
  }
  std::fprintf(log, "Input a-priori systematic pointing %s = %f\n", "uncertainty (arcsec)",
               p.apriori_syst_unc);
  std::fprintf(log, "Input minimum tolerable random pointing %s = %f\n", "uncertainty (arcsec)",
               p.min_tolerable_apriori_uncert);
  std::fprintf(log, "Ancillary Data-File Path = %s\n", files.ancillary.c_str());
  std::fprintf(log, "Verbose flag = %d\n", status.verbose);
  std::fprintf(log, "Super-verbose flag = %d\n", status.superverbose);
  std::fprintf(log, "Debug flag = %d\n", status.debug);
  std::fprintf(log, "QA flag = %d\n", status.qa);
  if (status.qa) std::fprintf(log, "QA log file = %s\n", "\"QAlogfile.txt\"");
}

// A nonzero message ends the report early. The lines on the kind of refinement performed and on
// the normal exit are therefore written for message 0 alone.
void write_status(std::FILE* log, const AimtuneFiles& files, AimtuneStatus* status) {
  const auto decoded = skyweave::runlog::decode_run_status(
      log, &status->code, files.ancillary, kAimtuneLogTexts, status->verbose != 0,
      "Decoding messages...\n");
  if (decoded.message != 0) {
    std::fprintf(log, "Program aimtune: Status Message: 0x%04x\n", decoded.message);
    std::fprintf(log, "%s from Function 0x%04x: %s\n", decoded.names.message_name.c_str(),
                 decoded.function, decoded.names.function_name.c_str());
    return;
  }
  std::fprintf(log, "%s\n", aimtune_absolute_mode(files)
                                ? "Performed ABSOLUTE pointing refinement computation."
                                : "Performed RELATIVE pointing refinement computation.");
  std::fprintf(log, "Program aimtune: Status Message: 0x%04x\n", decoded.message);
  std::fprintf(log, "Normal exit from Function 0x%04x: %s\n", decoded.function,
               decoded.names.function_name.c_str());
}

}  // namespace

// The processor time is measured by the caller before the call, so it does not include the writing
// of the log.
void aimtune_log_writer(int argc, const AimtuneParams& params, AimtuneStatus* status,
                        const AimtuneFiles& files, double processor_seconds) {
  // A run without arguments leaves no log, not even on stdout.
  if (argc <= 1) return;
  skyweave::runlog::LogDestination log(
      files.log, "aimtune_log_writer: Could not open Log File, using stdout\n");
  // The name "stdout" is compared literally, and the notice goes out before the first line of the
  // report.
  if (files.log == "stdout" && status->verbose) {
    std::printf("\naimtune_log_writer: Printing Log output to stdout...\n");
  }
  write_names(log.stream(), files);
  write_parameters(log.stream(), params, files, *status);
  write_status(log.stream(), files, status);
  skyweave::runlog::write_run_times(log.stream(), processor_seconds);
  // The whole code decides the wording here, not the message part alone as in write_status.
  skyweave::runlog::write_terminated(log.stream(), kAimtuneLogTexts,
                                     status->code != 0 ? " with errors.\n" : " successfully.\n");
  if (status->verbose) std::printf("aimtune_log_writer: Log Writer finished.\n");
}
