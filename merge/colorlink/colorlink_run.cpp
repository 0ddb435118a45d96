/*
 * Drives a complete run from the command line to the exit status. Settings are gathered first,
 * with command-line values taking precedence over the namelist; then files are chosen, outputs
 * begun, and the caller's input, merge and output steps run in turn on one shared ColorlinkRun. A
 * result of 0 ends the run at once, while -1 marks it as finished with warnings. Outputs are
 * published only after the last step has succeeded.
 */
#include "merge/colorlink/colorlink_run.h"

#include <cstdio>
#include <exception>

#include "merge/colorlink/colorlink_cmdline.h"
#include "merge/colorlink/colorlink_messages.h"
#include "merge/colorlink/colorlink_outputs.h"
#include "merge/colorlink/colorlink_settings.h"
#include "support/common/date_time_line.h"

namespace {

void print_date_line(ColorlinkRun* run) {
  if (print_current_date_and_time() == 0) {
    std::printf("\n* * * W A R N I N G:  System time unknown - date and time set to zero.\n");
    run->exit_status = kColorlinkWarningStatus;
  }
}

// The noreturn mark depends on colorlink_exit not coming back; it also lets colorlink_main end its
// handler without a return value.
[[noreturn]] void abort_run(const char* what) {
  std::printf("\n* * * E R R O R:  %s - ABORTING.\n", what);
  colorlink_exit(kColorlinkFailureStatus);
}

// Handles only the warning result; callers deal with 0 themselves. The status is not set back
// afterwards, so one warning lasts to the end of the run.
void note_result(int result, ColorlinkRun* run) {
  if (result == -1) run->exit_status = kColorlinkWarningStatus;
}

// Steps 2 to 5: the command line, the namelist and the project.
void read_settings(int argc, const char* const* argv, ColorlinkRun* run) {
  // argc includes the program name, so 2 to 26 arguments are accepted.
  if (argc < 3 || argc > 27) {
    print_cmdln_info();
    colorlink_exit(kColorlinkFailureStatus);
  }
  const int cmdln = parse_cmdln(argc, argv, &run->cmd);
  if (cmdln == 0) {
    std::printf("\n* * * E R R O R:  Parsing of command line failed - ABORTING.\n");
    print_cmdln_info();
    colorlink_exit(kColorlinkFailureStatus);
  }
  note_result(cmdln, run);
  run->namelist_read = colorlink_name_given(run->cmd.files.namelist);
  if (run->namelist_read) {
    const int nl = read_namelist(run->cmd.files.namelist, &run->cmd.counts, &run->nl);
    if (nl == 0) abort_run("Reading of namelist information failed");
    note_result(nl, run);
  }
  // Settled only after the namelist has been read: the command line wins, then the namelist, then
  // 1.
  if (!run->cmd.project_given) project = run->nl.project != kNlUnsetChoice ? run->nl.project : 1;
  if (run->namelist_read && check_alt_values(run->nl) != 1)
    run->exit_status = kColorlinkWarningStatus;
}

// Steps 7 to 9: the BPRU table, the dump and the trace ids.
void settle_bpru_dump_trace(const ColorlinkSteps& steps, ColorlinkRun* run) {
  ColorlinkFiles& f = run->files;
  if (!colorlink_name_given(f.bpru) && colorlink_name_given(run->nl.bpru)) f.bpru = run->nl.bpru;
  if (colorlink_name_given(f.bpru) && steps.read_bpru != nullptr) {
    const int bpru = steps.read_bpru(run);
    if (bpru == 0)
      abort_run("Reading of band-pair registration uncertainties file\n                  failed");
    note_result(bpru, run);
  }
  if (dump_option == 0 && run->nl.dump != kNlUnsetChoice) {
    dump_option = run->nl.dump;
    f.dump_base = run->nl.dump_base;
  }
  // Placed after the namelist fallback so that a dump option from either source is caught.
  if (dump_option != 0 && project == 2) {
    std::printf(
        "\n* * * W A R N I N G:  Unexpected dump option specified - not allowed for QUARN "
        "(ignored).\n");
    dump_option = 0;
    f.dump_base = kColorlinkNone;
    run->exit_status = kColorlinkWarningStatus;
  }
  run->trace = run->cmd.trace;
  // The element after the band ids holds the number of the last traced band, and 0 there lets the
  // namelist ids in. Namelist ids 0, 57, 0 set id[1] to 57 and this element to 2.
  if (run->trace.id[kColorlinkMaxBands] == 0 && run->namelist_read) {
    for (int k = 0; k < run->files.input_count && k < kColorlinkMaxBands; ++k) {
      if (run->nl.trace_ps[k] == 0) continue;
      run->trace.id[k] = run->nl.trace_ps[k];
      run->trace.id[kColorlinkMaxBands] = k + 1;
    }
  }
}

// One of steps 10 to 12, framed by its timing lines; a step not built is
// left out.
void run_step(int (*step)(ColorlinkRun*), const char* name, const char* failure,
              ColorlinkRun* run) {
  if (step == nullptr) return;
  const std::string what = name;
  colorlink_timing((what + " started").c_str());
  const int result = step(run);
  // Printed before the result is examined, so a failed step also gets its closing time line, ahead
  // of the error.
  colorlink_timing((what + " completed").c_str());
  if (result == 0) abort_run(failure);
  note_result(result, run);
}

int run(int argc, const char* const* argv, const ColorlinkSteps& steps) {
  ColorlinkRun run;
  std::printf("\nCOLORLINK, version %s, executed on ", version_num_and_date);
  print_date_line(&run);
  read_settings(argc, argv, &run);
  if (!colorlink_choose_files(&run)) colorlink_exit(kColorlinkFailureStatus);
  // Needs the chosen files: the input count limits the trace ids taken over, and the table name
  // may already be set there.
  settle_bpru_dump_trace(steps, &run);
  // Every output is begun before any list is read, and none may replace
  // an input of the run.
  colorlink_record_inputs(run.files);
  if (!colorlink_begin_outputs(run.files)) colorlink_exit(kColorlinkFailureStatus);
  run_step(steps.read_inputs, "Point-source input", "Reading of input data files failed", &run);
  run_step(steps.merge, "Colorlinking", "Colorlink processing failed", &run);
  run_step(steps.write_output, "Colorlinked output", "Writing of output data file failed", &run);
  // A failed step has left through abort_run before this point, so its outputs are not published.
  if (!colorlink_publish_outputs()) abort_run("Writing of output data file failed");
  // Asked last, so that warnings counted in any step can still change the exit status.
  if (colorlink_print_warning_summary()) run.exit_status = kColorlinkWarningStatus;
  std::printf("\nCOLORLINK processing completed on ");
  print_date_line(&run);
  std::printf("\n");
  return run.exit_status;
}

}  // namespace

int colorlink_main(int argc, const char* const* argv, const ColorlinkSteps& steps) {
  try {
    return run(argc, argv, steps);
  } catch (const std::exception& e) {
    // Only memory exhaustion can get here.
    std::printf("\n* * * E R R O R:  %s\n", e.what());
    abort_run("Colorlink processing failed");
  }
}
