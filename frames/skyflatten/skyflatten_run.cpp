// skyflatten's set-up steps over the shared ones of the conversion modules, and
// its run sequence.
#include "frames/skyflatten/skyflatten.h"

#include "support/module/module_steps.h"

// The one step here that passes no skyflatten_spec(): nothing of this module's description enters
// the initial values.
void skyflatten_init_const(SourceConvertRun* run, ModuleStatus* status) {
  source_convert_init(run, status);
}

void skyflatten_parse_namelist(int argc, char** argv, SourceConvertFiles* files,
                               ModuleStatus* status) {
  source_convert_parse_namelist(skyflatten_spec(), argc, argv, files, status);
}

void skyflatten_parse_args(int argc, char** argv, SourceConvertFiles* files, ModuleStatus* status) {
  source_convert_parse_args(skyflatten_spec(), argc, argv, files, status);
}

void skyflatten_rf_read(SourceConvertRun* run, ModuleStatus* status) {
  source_convert_rf_read(skyflatten_spec(), run, status);
}

void skyflatten_fits_read(SourceConvertRun* run, ModuleStatus* status) {
  source_convert_fits_read(skyflatten_spec(), run, status);
}

void skyflatten_exit(SourceConvertRun* run, ModuleStatus* status) {
  source_convert_exit(skyflatten_spec(), run, status);
}

int skyflatten_main(int argc, char** argv) {
  // The initializer is positional, so each function must stand at the place of its field in
  // SourceConvertSteps. skyflatten_rf_read, skyflatten_fits_read and skyflatten_compute_results
  // share a signature, so swapping them would still compile and give the driver the wrong step.
  // The compute step projects through run->wcs, which must be set by then.
  const SourceConvertSteps steps = {
      skyflatten_init_const,    skyflatten_parse_namelist, skyflatten_parse_args,
      skyflatten_rf_read,       skyflatten_fits_read,      skyflatten_compute_results,
      skyflatten_error_handler, skyflatten_exit,
  };
  return source_convert_main(skyflatten_spec().module, steps, argc, argv);
}
