// tesssum's GRF, geometry and tiling steps: the shared readers with
// tesssum's messages, its list-count checks, the integration times and the
// uncertainty images checked against their frames.
#include <cstdio>

#include "coadd/tesssum/tesssum.h"
#include "support/common/fits_file.h"
#include "support/module/module_numbers.h"

namespace {

constexpr int kFnGeom = 0x05;

// The unnamed third argument is there to fit the reader's callback and is ignored.
void report_open_failure(const char* name, int index, int) {
  std::printf("Error in opening Const file [%s] for image %d\n", name, index);
}

bool fail(ModuleStatus* s, int function, int message) {
  s->code = module_code(function, message);
  return false;
}

// The uncertainty list must name every frame; the coverage list at least
// every frame (a longer one is accepted).
void check_list_counts(const TesssumFrames* fr, const TesssumFiles* files, int count,
                       ModuleStatus* s) {
  // Later steps index both lists by frame number, so a short list would be read past its end. With
  // 3 frames, 4 uncertainty names fail but 4 coverage names pass.
  if (files->unc_in[0] != '\0' && static_cast<int>(fr->uncs.size()) != count) {
    if (s->verbose) {
      std::printf(
          "Num of files in the geom table does not match with with number of "
          "uncertainty files \n");
    }
    fail(s, kFnGeom, kTsMsgCountDiffers);
    return;
  }
  if (files->cov_in[0] != '\0' && static_cast<int>(fr->covs.size()) < count) {
    std::printf("Number of coverage files %d is less than the number of frames %d\n",
                static_cast<int>(fr->covs.size()), count);
    fail(s, kFnGeom, kTsMsgCountDiffers);
  }
}

// A frame without the keyword only turns time weighting off for the run.
void read_integ_time(TesssumParams* p, int k, fitsfile* f, const GeomFrame& frame,
                     std::vector<char>* has_time, ModuleStatus* s) {
  if (s->verbose) std::printf("kwd [%s]\n", p->integ_time_kwd);
  float t = 0.0f;
  int st = 0;
  fits_read_key(f, TFLOAT, p->integ_time_kwd, &t, nullptr, &st);
  // A missing keyword is tolerated and the frame keeps its preset time of 1; other read errors,
  // such as a value that is not a number, fail the run.
  if (st == KEY_NO_EXIST) {
    std::printf("Warning:Keyword %s not found in the header for the image %s\n", p->integ_time_kwd,
                frame.name.c_str());
    (*has_time)[static_cast<std::size_t>(k)] = 0;
    return;
  }
  if (st != 0) {
    fail(s, kFnGeom, 0x16);
    return;
  }
  p->integ_time[static_cast<std::size_t>(k)] = t;
}

void check_uncertainty_image(const std::string& name, int k, const GeomFrame& frame,
                             ModuleStatus* s) {
  skyweave::FitsFile f;
  int st = 0;
  if (skyweave::open_fits_input(f.out(), name.c_str(), &st) != 0) {
    std::printf("Error in opening Unc Const file [%s] for image %d\n", name.c_str(), k);
    fail(s, kFnGeom, kMsgFopenFailed);
    return;
  }
  int nx = 0, ny = 0;
  fits_read_key(f.get(), TINT, "NAXIS1", &nx, nullptr, &st);
  fits_read_key(f.get(), TINT, "NAXIS2", &ny, nullptr, &st);
  // CFITSIO calls do nothing once the status is set, so one test covers both reads.
  if (st != 0) {
    fail(s, kFnGeom, 0x16);
    return;
  }
  // Uncertainties are paired with frame pixels by position, so both axes must agree.
  if (nx == frame.nx && ny == frame.ny) return;
  std::printf("# %d File Unc image size does not match with the data in the in put geom file\n",
              k + 1);
  fail(s, kFnGeom, 0x1C);
}

}  // namespace

const PipelineExtrasRules& tesssum_extras_rules() {
  static const PipelineExtrasRules rules{kFnGeom, false, true};
  return rules;
}

skyweave::WcsPtr tesssum_grf_read(TesssumParams* params, TesssumFiles* files,
                                  ModuleStatus* status) {
  return mosaic_grf_read(files->grf_in, params->cd, status);
}

// The shared reader does the work and calls back twice: once with the frame count, then for the
// keywords of a frame. The callbacks hold references to locals, so `spec` must not outlive this
// function. The optional lists must have been read before this step.
void tesssum_read_geom(TesssumParams* params, TesssumFiles* files, TesssumFrames* frames,
                       ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  std::vector<char> has_time;
  GeomReaderSpec spec;
  spec.refuse_no_frames = true;
  spec.offset_y_first = true;
  spec.col_info_text = " read_geom_input table error: Read Col info\n";
  spec.open_message = 0x20;
  spec.report_open_failure = report_open_failure;
  spec.after_listing = [&](int count, ModuleStatus* s) {
    check_list_counts(frames, files, count, s);
    // This sizing has to precede the keyword callback, which writes by frame index. A time of 1
    // leaves the weights unchanged.
    params->integ_time.assign(static_cast<std::size_t>(count), 1.0f);
    has_time.assign(static_cast<std::size_t>(count), 1);
  };
  spec.frame_keywords = [&](int k, fitsfile* f, const GeomFrame& frame, ModuleStatus* s) {
    if (params->time_weight) read_integ_time(params, k, f, frame, &has_time, s);
    // Each check skips the remaining work once an earlier part has failed, so the first error code
    // is the one kept.
    if (!module_inherits_failure(s) && params->pipeline_extras) {
      pipeline_extras_read_frame(k, f, tesssum_extras_rules(), &params->extras, s);
    }
    if (!module_inherits_failure(s) && files->unc_in[0] != '\0') {
      check_uncertainty_image(frames->uncs[static_cast<std::size_t>(k)], k, frame, s);
    }
  };
  GeomInput in;
  if (!read_geom_input(files->geom_in, tesssum_spec(), spec, params->cd, &in, status)) return;
  // The frames must be moved out before the extras are finished, since that step takes the first
  // frame's name from here.
  frames->frames = std::move(in.frames);
  if (params->pipeline_extras && !frames->frames.empty()) {
    pipeline_extras_finish(frames->frames.front().name, tesssum_extras_rules(), &params->extras,
                           status->verbose);
  }
  // One frame without the keyword is enough to turn weighting off for the whole run, because times
  // from some frames cannot be mixed with the default of the others.
  for (char present : has_time) {
    if (!present) params->time_weight = 0;
  }
  // Times already read must be undone as well, since the kernel multiplies by them regardless of
  // the flag: 30, 30 and a missing one are stored as 30, 30, 1 and become 1, 1, 1.
  if (!params->time_weight) params->integ_time.assign(frames->frames.size(), 1.0f);
}

// Fills params->tiles, the grid that the compute step loops over and names its files from, so it
// has to run before that step.
void tesssum_tile_geom(TesssumParams* params, ModuleStatus* status, const WorldCoor* grf) {
  if (module_inherits_failure(status)) return;
  grf_tile_geom(module_double_to_int(grf->nxpix), module_double_to_int(grf->nypix),
                params->tilemax_x, params->tilemax_y, true, status, &params->tiles);
}
