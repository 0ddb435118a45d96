// tessdepth's GRF, geometry and tiling steps: the shared readers with
// tessdepth's messages, and the pipeline extras read while every frame is
// open.
#include <cstdio>

#include "coadd/tessdepth/tessdepth.h"
#include "outliers/common/mosaic_grf.h"
#include "support/module/module_numbers.h"

namespace {

// Reads the GRF and the frame list and cuts the grid into tiles, which gives the compute step its
// input. The shared readers do the work; this code sets their messages and hands them callbacks
// that run during the read. With pipeline_extras set, one callback collects keywords from each
// frame, and pipeline_extras_finish completes them after the list has been read.
void report_open_failure(const char* name, int index, int) {
  std::printf("Error in opening Fits file [%s] for image %d\n", name, index);
}

// The tile writer holds its own copy of these three values, so a change here must be made there as
// well.
PipelineExtrasRules extras_rules() {
  PipelineExtrasRules r;
  r.function = 0x05;
  r.zody_required = true;
  r.filter_table = false;
  return r;
}

}  // namespace

skyweave::WcsPtr tessdepth_grf_read(TessdepthParams* params, TessdepthFiles* files,
                                    ModuleStatus* status) {
  return mosaic_grf_read(files->grf_in, params->cd, status);
}

void tessdepth_read_geom(TessdepthParams* params, TessdepthFiles* files, TessdepthFrames* frames,
                         ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  GeomReaderSpec spec;
  spec.refuse_no_frames = true;
  spec.input_line = " read_geom_table: GEOM input filename = %s\n";
  spec.col_info_text = " read_geom_input table error: Read Col info\n";
  spec.open_message = 0x05;
  spec.report_open_failure = report_open_failure;
  spec.after_listing = [&](int count, ModuleStatus*) {
    if (!geom_input_is_table(files->geom_in)) std::printf("nmimgs %d\n", count);
  };
  // Must outlive the read, because the callback below captures it by reference.
  const PipelineExtrasRules rules = extras_rules();
  spec.frame_keywords = [&](int k, fitsfile* f, const GeomFrame&, ModuleStatus* s) {
    if (params->pipeline_extras) pipeline_extras_read_frame(k, f, rules, &params->extras, s);
  };
  GeomInput in;
  if (!read_geom_input(files->geom_in, tessdepth_spec(), spec, params->cd, &in, status)) return;
  // Reached only after a successful read, so a failed one leaves the caller's frames as they were.
  frames->frames = std::move(in.frames);
  if (params->pipeline_extras && !frames->frames.empty()) {
    pipeline_extras_finish(frames->frames.front().name, rules, &params->extras, status->verbose);
  }
}

void tessdepth_tile_geom(TessdepthParams* params, ModuleStatus* status, const WorldCoor* grf) {
  if (module_inherits_failure(status)) return;
  // The failure check has to come before this: the driver's grid pointer starts empty and is set
  // by the GRF step.
  const int nx = module_double_to_int(grf->nxpix), ny = module_double_to_int(grf->nypix);
  grf_tile_geom(nx, ny, params->tilemax_x, params->tilemax_y, true, status, &params->tiles);
}
