// aimtune's main: the fixed step sequence; the process ends with the whole
// status code (the system keeps its low byte).
#include <cstdio>

#include "pointing/aimtune/aimtune_solution.h"
#include "support/module/module_run.h"
#include "support/output/output_file.h"

int main(int argc, char** argv) {
  module_processor_seconds();  // the processor clock runs from here
  skyweave::install_output_cleanup();
  AimtuneStatus status;
  AimtuneParams params;
  AimtuneFiles files;
  AimtuneImages images;
  AimtuneTable table;
  AimtuneAbsolute absolute;
  AimtuneSolution solution;
  AimtuneMatch match;
  AimtuneSolver solver;
  aimtune_init_constants(&params, &files, &status);
  aimtune_parse_namelist(argc, argv, &params, &files, &status);
  aimtune_parse_args(argc, argv, &params, &files, &status);
  aimtune_expand_envvar(&files, &status);
  aimtune_read_data(params, &files, &images, &absolute, &status);
  aimtune_compute_results(params, &images, &files, &solution, &table, &match, &solver, &absolute,
                          &status);
  aimtune_output(params, files, &images, &solution, &status, match);
  std::fflush(stdout);
  aimtune_log_writer(argc, params, &status, files, module_processor_seconds());
  aimtune_exit(&status);
  std::fflush(stdout);
  return status.code;
}
