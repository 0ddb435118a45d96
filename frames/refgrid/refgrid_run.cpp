/*
 * Turns the program's arguments into a finished grid table and an exit status. One RefgridParams
 * travels through the run: the command line and the namelist fill it, the defaults replace
 * whatever is still unset, and a copy of its values goes to the derivation as a RefgridSettings.
 * It also collects the outcome, since a step that only warns sets warning_status to 32 and lets
 * the run go on, while a step that fails returns 64 at once. Defaults must come after both
 * parameter sources, because a filled-in default cannot be told from a value that was given.
 */
#include "frames/refgrid/refgrid_run.h"

#include <cstdio>
#include <exception>

#include "frames/refgrid/refgrid_cmdline.h"
#include "frames/refgrid/refgrid_ctypes.h"
#include "frames/refgrid/refgrid_derive.h"
#include "frames/refgrid/refgrid_input.h"
#include "frames/refgrid/refgrid_namelist.h"
#include "support/common/date_time_line.h"
#include "support/output/output_file.h"

namespace {

// The date line; without system time the zero form and a warning.
void print_date_line(RefgridParams* p) {
  // Used for the opening and the closing line, so a missing clock at either end turns a status of
  // 0 into 32.
  if (print_current_date_and_time() == 0) {
    std::printf("\n* * * W A R N I N G:  System time unknown - date and time set to zero.\n");
    p->warning_status = kRefgridWarningStatus;
  }
}

// Hands back the failure status so that a caller can report and leave in one return statement; the
// process itself goes on until main returns.
int abort_run(const char* what) {
  std::printf("\n* * * E R R O R:  %s - ABORTING.\n", what);
  return kRefgridFailureStatus;
}

// Options and namelist; 0 to go on, else the exit status.
int read_parameters(int argc, const char* const* argv, RefgridParams* p) {
  // The parser, the namelist reader and the derivation are read alike here: 0 is failure, -1 is
  // success with warnings, anything else is plain success.
  const int cmdln = parse_cmdln(argc, argv, p);
  if (cmdln == 0) {
    std::printf("\n* * * E R R O R:  Parsing of command line failed - ABORTING.\n");
    print_cmdln_info();
    return kRefgridFailureStatus;
  }
  if (cmdln == -1) p->warning_status = kRefgridWarningStatus;
  // Comes after the command line because that is where the namelist's name is given.
  if (!refgrid_name_unset(p->namelist)) {
    const int nl = read_namelist(p->namelist, p);
    if (nl == 0) return abort_run("Reading of namelist information failed");
    if (nl == -1) p->warning_status = kRefgridWarningStatus;
  }
  // Tested only now because either source may supply the names. The marker test looks at four
  // characters, so a file called NONE.tbl also counts as missing.
  if (refgrid_name_unset(p->input_table)) return abort_run("Missing input file name");
  if (refgrid_name_unset(p->output_grf)) return abort_run("Missing output file name");
  return 0;
}

// Call it after refgrid_apply_defaults and set_ctypes, or unset markers and empty axis types reach
// the derivation.
RefgridSettings settings_from(const RefgridParams& p, const std::string& ctype1,
                              const std::string& ctype2) {
  RefgridSettings s;
  s.edge_padding = p.edge_padding;
  s.delta_max_crpix = p.delta_max_crpix;
  s.max_iterations = p.max_iterations;
  s.delta_theta_min = p.delta_theta_min;
  s.projection = p.projection;
  s.coord_system = p.coord_system;
  s.equinox = p.equinox;
  s.grf_name = p.output_grf;
  s.crota2 = p.crota2;
  s.ctype1 = ctype1;
  s.ctype2 = ctype2;
  s.verbose = p.verbose;
  return s;
}

int run(int argc, const char* const* argv) {
  RefgridParams p;
  std::printf("\nGrid reference frame calculation, version %s,\n   executed on ", kRefgridVersion);
  print_date_line(&p);
  // argc includes the program name, so this admits one to seven option pairs. An even count such
  // as 4 passes here and is refused by parse_cmdln.
  if (argc < 3 || argc > 15) {
    print_cmdln_info();
    return kRefgridFailureStatus;
  }
  if (const int status = read_parameters(argc, argv, &p)) return status;
  // The GRF table may replace neither of the files the run reads.
  skyweave::record_input_file(p.input_table);
  if (!refgrid_name_unset(p.namelist)) skyweave::record_input_file(p.namelist);
  refgrid_apply_defaults(&p);
  std::string ctype1, ctype2;
  // A name that neither refgrid nor the WCS library reads would give a grid
  // in an undefined system: the message is printed, the run ends.
  if (set_ctypes(&p.projection, &p.coord_system, &ctype1, &ctype2) != 0)
    return kRefgridFailureStatus;
  FrameList frames;
  if (!read_input_file(p.input_table, p.verbose, &frames))
    return abort_run("Reading of input data file failed");
  const int proc = do_refgrid_proc(&frames, settings_from(p, ctype1, ctype2));
  if (proc == 0) return abort_run("Grid reference frame processing failed");
  if (proc == -1) p.warning_status = kRefgridWarningStatus;
  frames.clear();
  std::printf("\nGrid reference frame processing completed on ");
  print_date_line(&p);
  std::printf("\n");
  // Read after the closing date line, which can still raise it to 32.
  return p.warning_status;
}

}  // namespace

void refgrid_apply_defaults(RefgridParams* p) {
  // Exact comparison of reals works because the marker is a stored constant, not a computed value.
  if (p->delta_theta_min == kRefgridUnsetReal) p->delta_theta_min = 1.0;
  if (p->delta_max_crpix == kRefgridUnsetReal) p->delta_max_crpix = 1.0;
  if (p->max_iterations == kRefgridUnsetInt) p->max_iterations = 100;
  if (p->edge_padding == kRefgridUnsetReal) p->edge_padding = 0.0;
  if (p->projection == kRefgridUnsetText) p->projection = "TAN";
  if (p->coord_system == kRefgridUnsetText) p->coord_system = "J2000";
  if (p->equinox == kRefgridUnsetInt) p->equinox = 2000;
}

int refgrid_main(int argc, const char* const* argv) {
  // An interrupted run leaves no GRF table it has not finished.
  skyweave::install_output_cleanup();
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    // Only memory exhaustion can get here.
    std::printf("\n* * * E R R O R:  %s\n", e.what());
    return abort_run("Grid reference frame processing failed");
  }
}
