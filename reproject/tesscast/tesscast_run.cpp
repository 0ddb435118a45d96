// tesscast's run chain, kit record, defaults, front steps and exit.
#include <cstdio>

#include "reproject/common/twin_front.h"
#include "reproject/tesscast/tesscast.h"
#include "support/module/module_steps.h"
#include "support/module/run_frame_codes.h"
#include "support/output/output_file.h"

namespace {

ModuleSpec make_spec() {
  ModuleSpec s = frame_module_spec(FrameModule::kTesscast);
  s.section = "&TESSCASTIN";
  s.params = tesscast_param_rows();
  return s;
}

}  // namespace

const ModuleSpec& tesscast_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tesscast, tesscast_spec())

void tesscast_init_const(TwinFiles* files, TwinLists* lists, TwinFrame* frame,
                         TesscastOptions* opts, ModuleStatus* status) {
  *files = TwinFiles{};
  *lists = TwinLists{};
  *frame = TwinFrame{};
  *opts = TesscastOptions{};
  *status = ModuleStatus{0, 0};
  module_set_defaults(tesscast_spec().params, module_records(opts, &opts->grid, files, status));
}

void tesscast_get_flist(TesscastOptions*, TwinFiles* files, TwinLists* lists, TwinFrame*,
                        ModuleStatus* status) {
  twin_cast_list(tesscast_spec(), files, lists, status);
}

void tesscast_grf_update(TesscastOptions* opts, TwinFiles* files, ModuleStatus* status,
                         skyweave::WcsPtr* grf) {
  twin_grf_update(Twin::kTesscast, files, &opts->grid, status, grf);
}

int tesscast_geom_trans(const char* path, TesscastOptions* opts, TwoPlaneRecord* rec,
                        const WorldCoor* grf, int verbose) {
  TwinGeomInput in;
  in.image = path;
  in.moves.redefine = opts->redefine_pointing;
  in.moves.ra_given = opts->ra_given;
  in.moves.dec_given = opts->dec_given;
  in.moves.ra = opts->ra_rest;
  in.moves.dec = opts->dec_rest;
  return twin_geom_trans(Twin::kTesscast, in, &opts->grid, rec, grf, verbose);
}

void tesscast_exit(TwinLists* lists, skyweave::WcsPtr* grf, ModuleStatus* status) {
  *lists = TwinLists{};
  grf->reset();
  module_finish_exit(tesscast_spec(), status);
}

int tesscast_main(int argc, char** argv) {
  skyweave::install_output_cleanup();
  module_print_banner(tesscast_spec());
  TwinFiles files;
  TwinLists lists;
  TwinFrame frame;
  TesscastOptions opts;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tesscast_init_const(&files, &lists, &frame, &opts, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tesscast_parse_namelist(argc, argv, &opts, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { tesscast_parse_args(argc, argv, &opts, &files, s); };
  steps.work = {
      [&](ModuleStatus* s) { tesscast_get_flist(&opts, &files, &lists, &frame, s); },
      [&](ModuleStatus* s) { tesscast_grf_update(&opts, &files, s, &grf); },
      [&](ModuleStatus* s) {
        tesscast_compute_results(&opts, &files, &lists, &frame, s, grf.get());
      },
  };
  steps.error_handler = [&](ModuleStatus* s) { tesscast_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tesscast_exit(&lists, &grf, s); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
