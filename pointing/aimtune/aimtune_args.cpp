// The command line over the namelist values, the verbose echo and the
// checks of required inputs and ranges.
#include <cstdio>
#include <cstring>
#include <string>

#include "pointing/aimtune/aimtune_codes.h"
#include "pointing/aimtune/aimtune_steps.h"

namespace {

// Doubles as the list of options that take a value: read_options treats a null result as an
// unknown option. A new option with a value therefore needs a case here as well as a parameter
// row, or it is refused before its row is looked up.
const char* missing_value_message(char letter) {
  switch (letter) {
    case 'a':
      return "aimtune_parse_args: -a <input_ancillary_file_pathname> missing argument\n";
    case 'b':
      return "aimtune_parse_args: -b <Use_Apriori_Unc?> missing argument\n";
    case 'c':
      return "aimtune_parse_args: -c <Use_Only_Absolutes?> missing argument\n";
    case 'e':
      return "aimtune_parse_args: -e <Only_Refine_XY_Translations> missing argument\n";
    case 'f':
      return "aimtune_parse_args: -f <input_image_list_fname> missing argument\n";
    case 'g':
      return "aimtune_parse_args: -g <Min_Source_Matches_Per_Pair> missing argument\n";
    case 'l':
      return "aimtune_parse_args: -l <fname> missing argument\n";
    case 'm':
      return "aimtune_parse_args: -m <Max_Num_Sources_Per_Image> missing argument\n";
    case 'n':
      return "aimtune_parse_args: -n <input_namelist_fname> missing argument\n";
    case 'o':
      return "aimtune_parse_args: -o <fname> missing argument\n";
    case 's':
      return "aimtune_parse_args: -s <search parameters> missing argument\n";
    case 't':
      return "aimtune_parse_args: -t <Read_xy_Extractions?> missing argument\n";
    case 'u':
      return "aimtune_parse_args: -u <Apriori_Syst_Unc> missing argument\n";
    case 'w':
      return "aimtune_parse_args: -w <Min_Tolerable_Apriori_Uncert> missing argument\n";
    default:
      return nullptr;
  }
}

// A toggle option: flips its flag; false when the argument is none.
bool apply_toggle(const char* arg, AimtuneStatus* status) {
  // A lone "-" has the terminating zero here, so it falls to the default and ends up reported as
  // unknown.
  switch (arg[1]) {
    case 'd':
      // Each use flips the flag, so "-d -d" leaves it as it was, and "-d" turns off a flag that
      // was already set.
      status->debug = !status->debug;
      return true;
    case 'q':
      // Any other "-q" form is accepted as a toggle but changes nothing.
      if (arg[2] == 'a') status->qa = !status->qa;
      return true;
    case 'v':
      // "-vv" flips superverbose alone; verbose needs its own "-v".
      if (arg[2] == 'v') {
        status->superverbose = !status->superverbose;
      } else {
        status->verbose = !status->verbose;
      }
      return true;
    default:
      return false;
  }
}

// Reads the options; returns nothing, every effect is on the records.
void read_options(int argc, char** argv, AimtuneParams* params, AimtuneFiles* files,
                  AimtuneStatus* status) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // A stray word is reported and skipped without touching the status. Since i starts at 1, the
    // previous argument printed below exists even for the first word, where it is the program
    // name.
    if (arg[0] != '-') {
      std::printf("aimtune_parse_args: Command line syntax error:\n");
      std::printf("   Previous argument = %s\n", argv[i - 1]);
      std::printf("   Current argument = %s\n", arg);
      continue;
    }
    // Toggles go first because they take no value; the steps below would use up the next argument.
    if (apply_toggle(arg, status)) continue;
    const char* missing = missing_value_message(arg[1]);
    if (missing == nullptr) {
      std::printf("aimtune_parse_args: unknown argument\n");
      continue;
    }
    // An option at the very end has no value to read. Its message is printed and the field keeps
    // the value it had, which may still satisfy the later checks.
    if (i + 1 >= argc) {
      std::fputs(missing, stdout);
      continue;
    }
    // The next argument is taken as the value whatever it starts with, so in "-u -1" the "-1" is a
    // value and not an option.
    const std::string value = aimtune_first_word(argv[++i]);
    // The row is looked up by the whole option, since the letter alone cannot tell "-f1" from
    // "-f2". Without a row the value has still been used up and is dropped.
    const ModuleParam* row = aimtune_option_row(arg);
    if (row != nullptr) aimtune_store_value(*row, value, false, params, files);
  }
}

void echo_names(const AimtuneFiles& files, bool absolute) {
  const char* p = "aimtune_parse_args: ";
  std::printf("\n%sProgram %s, Version %2.1f\n", p, kAimtuneName, kAimtuneVersion);
  if (!files.namelist.empty()) {
    std::printf("%sNamelist File = %s\n", p, files.namelist.c_str());
  } else {
    std::printf("%sInformation only: %s\n", p, "No namelist file specified.");
  }
  // In absolute mode neither line about the reference image is printed.
  if (!absolute && !files.reference_image.empty()) {
    std::printf("%sInput FITS Image reference filename = %s\n", p, files.reference_image.c_str());
  } else if (!absolute) {
    std::printf("%sInformation only: %s\n", p,
                "No Input FITS Image reference filename for relative refinement-mode specified.");
  }
  if (!files.refined_table.empty()) {
    std::printf("%sOutput table of refined pointings = %s\n", p, files.refined_table.c_str());
  } else {
    std::printf("%sInformation only: %s\n", p, "No output table for refined pointings specified.");
  }
  if (!files.tangent_table.empty()) {
    std::printf("%sOutput text file of cartesian tangent shifts = %s\n", p,
                files.tangent_table.c_str());
  } else {
    std::printf("%sInformation only: %s\n", p,
                "No output text file of cartesian tangent shifts specified.");
  }
  // The flag is tested instead of the name, because ancillary starts as "." and so is not empty
  // when nobody gave it.
  if (files.ancillary_given) {
    std::printf("%sAncilllary File Pathname = %s\n", p, files.ancillary.c_str());
  } else {
    std::printf("%sInformation only: %s %s\n", p, "No ancillary file pathname specified;",
                "defaulting to current directory.");
  }
}

// Required inputs; true when one is missing.
bool check_required(const AimtuneFiles& files, bool verbose) {
  const char* p = "aimtune_parse_args: ";
  bool missing = false;
  // A missing name is printed whether or not verbose is set, and the checks go on, so one run
  // reports all the missing inputs together.
  if (files.image_list.empty()) {
    std::printf("%sMissing input FITS image list filename %s\n", p, "(-f1 <fname>).");
    missing = true;
  } else if (verbose) {
    std::printf("%sInput Image List = %s\n", p, files.image_list.c_str());
  }
  if (files.table_list.empty()) {
    std::printf("%sMissing input table list filename %s\n", p, "(-f2 <fname>).");
    missing = true;
  } else if (verbose) {
    std::printf("%sInput Table List = %s\n", p, files.table_list.c_str());
  }
  if (aimtune_absolute_mode(files) && verbose) {
    std::printf("%sInput Fiducial Frame Table = %s\n", p, files.grf_table.c_str());
    std::printf("%sInput absolute RA, DEC source list = %s\n", p, files.absolute_list.c_str());
  }
  // The two absolute inputs go in pairs. This test and the next catch one without the other; with
  // neither named the run is in relative mode and both pass.
  if (!files.grf_table.empty() && files.absolute_list.empty()) {
    std::printf(
        "%sMissing input absolute RA, DEC source list filename (-f4 <fname>). Must "
        "co-exist with Fiducial_Frame_Table.\n",
        p);
    missing = true;
  }
  if (files.grf_table.empty() && !files.absolute_list.empty()) {
    std::printf(
        "%sMissing input Fiducial Frame Table (-f3 <fname>). Must co-exist with "
        "absolute RA, DEC source list.\n",
        p);
    missing = true;
  }
  return missing;
}

// Range checks in row order; true when one fails.
bool check_ranges(AimtuneParams* params, AimtuneFiles* files, bool absolute, bool verbose) {
  const ModuleRecords records = aimtune_records(params, files);
  bool failed = false;
  for (const ModuleParam& row : aimtune_param_rows()) {
    // Rows skipped here are not echoed either, so in relative mode the log does not show the
    // parameters that only absolute mode uses.
    if (!row.has_range || (aimtune_absolute_only(row) && !absolute)) continue;
    const void* field = module_locate(records, row.field);
    // A field that is not kInt is read as a double, so a row may carry a range only if its field
    // is one of these two types.
    const double v = row.field.type == FieldType::kInt ? *static_cast<const int*>(field)
                                                       : *static_cast<const double*>(field);
    if (!module_in_range(row, v)) {
      std::printf("aimtune_parse_args: %s\n", row.out_of_range);
      // No early return: each failing row gets its own message.
      failed = true;
    } else if (verbose) {
      module_print_echo_line("aimtune_parse_args: ", row, records);
    }
  }
  return failed;
}

void echo_flags(const AimtuneFiles& files, const AimtuneStatus& status) {
  const char* p = "aimtune_parse_args: ";
  std::printf("%sLog File = %s\n", p, files.log.c_str());
  std::printf("%sI_Debug = %d\n", p, status.debug);
  std::printf("%sI_Verbose = %d\n", p, status.verbose);
  std::printf("%sI_SuperVerbose = %d\n\n", p, status.superverbose);
  std::printf("%sI_qaflag = %d\n\n", p, status.qa);
}

}  // namespace

// Applies the options over the values already in the records, then checks the result and sets at
// most one code. With no arguments it returns at once, before any check. It runs even when the
// status already holds a failure, so the messages are still printed.
void aimtune_parse_args(int argc, char** argv, AimtuneParams* params, AimtuneFiles* files,
                        AimtuneStatus* status) {
  if (argc <= 1) return;
  read_options(argc, argv, params, files, status);
  // Worked out only after the options are read, since they can supply the two names that select
  // absolute mode.
  const bool absolute = aimtune_absolute_mode(*files);
  const bool verbose = status->verbose != 0;
  if (verbose) echo_names(*files, absolute);
  const bool missing = check_required(*files, verbose);
  // check_ranges stands first in the "or" so that its messages appear even when a name was refused
  // for its length; in the other order it would be skipped.
  const bool out_of_range =
      check_ranges(params, files, absolute, verbose) || files->refused_names > 0;
  if (verbose) echo_flags(*files, *status);
  // A code set by an earlier step is kept.
  if (status->code != 0) return;
  // With both kinds of error the range code is the one stored, though the messages of both have
  // been printed.
  if (out_of_range) {
    status->code = aimtune_code::kOutOfRange;
  } else if (missing) {
    status->code = aimtune_code::kMissingInput;
  }
}
