// planetosky's set-up steps over the shared ones of the conversion modules, and
// its run sequence.
#include "frames/planetosky/planetosky.h"

#include "support/module/module_steps.h"

void planetosky_init_const(SourceConvertRun* run, ModuleStatus* status) {
  source_convert_init(run, status);
}

// Like the other wrappers that pass planetosky_spec(), this binds the shared step to the one
// static description, giving it the plain signature the step table needs.
void planetosky_parse_namelist(int argc, char** argv, SourceConvertFiles* files,
                               ModuleStatus* status) {
  source_convert_parse_namelist(planetosky_spec(), argc, argv, files, status);
}

void planetosky_parse_args(int argc, char** argv, SourceConvertFiles* files, ModuleStatus* status) {
  source_convert_parse_args(planetosky_spec(), argc, argv, files, status);
}

void planetosky_rf_read(SourceConvertRun* run, ModuleStatus* status) {
  source_convert_rf_read(planetosky_spec(), run, status);
}

void planetosky_fits_read(SourceConvertRun* run, ModuleStatus* status) {
  source_convert_fits_read(planetosky_spec(), run, status);
}

void planetosky_exit(SourceConvertRun* run, ModuleStatus* status) {
  source_convert_exit(planetosky_spec(), run, status);
}

int planetosky_main(int argc, char** argv) {
  // Entries are matched to SourceConvertSteps by position. Several share a signature, such as the
  // two parsers or the two readers, so swapping them would still compile and run the wrong step.
  // The table header step is absent because planetosky_compute_results calls it.
  const SourceConvertSteps steps = {
      planetosky_init_const,    planetosky_parse_namelist, planetosky_parse_args,
      planetosky_rf_read,       planetosky_fits_read,      planetosky_compute_results,
      planetosky_error_handler, planetosky_exit,
  };
  return source_convert_main(planetosky_spec().module, steps, argc, argv);
}
