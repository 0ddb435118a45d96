// tessveto_compute_results: the frame loop and the statistics table. Every
// frame gets its set-up, its reads, the radiation-hit stage, the stages of
// its deviation, dual-outlier and box deviation maps and its rejection
// mask; the statistics table is written under a temporary name and takes
// its place only after the last frame. The rejection masks and the table
// are published together at the end of the run, as one batch of the output
// writer, so whatever the writer does with the disk for an output it does
// for the run's outputs together rather than mask by mask.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "outliers/tessveto/tessveto.h"
#include "support/module/module_naming.h"
#include "support/output/output_batch.h"
#include "support/output/output_file.h"
#include "support/output/output_stream.h"

namespace {

constexpr int kFnCompute = 0x11;
constexpr int kMsgIncorrectParams = 0x19;
constexpr int kMsgWriteData = 0x1A;

// The state one run keeps from frame to frame. The map buffers keep their
// values between maps: each map read overwrites all of its own.
struct RunState {
  TessvetoCoverage coverage;
  TwoPlaneRecord planes{};
  TessvetoCounts counts;
  std::vector<double> map, dual;
  std::vector<short> mask;
  std::vector<double> proj;  // Proj_Img
  // The frame's rejection bits, kept from frame to frame so that its
  // storage is taken once.
  std::vector<unsigned short> rmask;
  // The rejection masks written, published together at the end of the run
  // (also when a later frame fails, as each would have been on its own).
  skyweave::OutputBatch outputs;
};

// The bit of a bit number (0..15, checked by the argument step).
unsigned short bit_value(int bit) { return static_cast<unsigned short>(1u << bit); }

void radiation_hits(const TessvetoParams* p, const std::vector<short>& mask, int verbose,
                    std::vector<unsigned short>* rmask, long* count) {
  const unsigned short test = bit_value(p->mask_rh_bit);
  const unsigned short out = bit_value(p->out_rh_bit);
  if (verbose) std::printf("RH in mask %d\n", p->mask_rh_bit);
  for (std::size_t n = 0; n < mask.size(); ++n) {
    const unsigned short value = static_cast<unsigned short>(mask[n]);
    if ((value & test) == 0) continue;
    (*rmask)[n] |= out;
    ++*count;
    if (verbose) std::printf("n %d Mask%d\n", static_cast<int>(n), mask[n]);
  }
}

// The stage's bit wherever the selected footprints cover more than
// RM_THRESH of a frame pixel.
void set_stage_bits(const std::vector<double>& proj, const TessvetoParams* p, int bit,
                    const char* label, int verbose, std::vector<unsigned short>* rmask,
                    long* count) {
  const unsigned short out = bit_value(bit);
  const double threshold = p->rm_thresh;
  for (std::size_t n = 0; n < proj.size(); ++n) {
    if (!(proj[n] > threshold)) continue;
    (*rmask)[n] |= out;
    ++*count;
    if (verbose) std::printf("%si %d RM %d\n", label, static_cast<int>(n), (*rmask)[n]);
  }
}

void clear_proj(RunState* run) { run->proj.assign(run->proj.size(), 0.0); }

// Deviation stage; in refine mode with the frame's dual-outlier values,
// which must lie on the deviation image's grid.
bool deviation_stage(TessvetoParams* p, const TessvetoLists* l, TessvetoWork* w, RunState* run,
                     ModuleStatus* s, int k, std::vector<unsigned short>* rmask) {
  if (p->refine_outlier != 0) {
    const int nx = w->map_nx, ny = w->map_ny;
    w->map = l->duals[static_cast<std::size_t>(k)];
    p->map_to_read = 1;
    tessveto_read_data(&run->dual, &run->mask, &run->coverage, w, p, s);
    if (module_inherits_failure(s)) return false;
    if (w->map_nx != nx || w->map_ny != ny) {
      std::printf("rmask_compute: %s differs in size from its deviation image\n", w->map.c_str());
      s->code = module_code(kFnCompute, kMsgIncorrectParams);
      return false;
    }
  }
  if (!do_interp(&run->counts.n_total, &run->counts.refined_pixels, p, s, w, &run->planes,
                 run->coverage, run->map, run->dual, &run->proj)) {
    return false;
  }
  set_stage_bits(run->proj, p, p->out_mo_bit, "", s->verbose, rmask, &run->counts.multiframe);
  return true;
}

// Set-up and read of the dual-outlier or box deviation map of frame k; a
// map already read this frame (held, else null) is taken over instead.
bool next_map(TessvetoParams* p, const TessvetoFiles* f, const TessvetoLists* l, TessvetoWork* w,
              RunState* run, ModuleStatus* s, int k, const std::string& map,
              std::vector<double>* held) {
  w->map = map;
  setup_planes(p, s, f, w, l, &run->planes, k);
  clear_proj(run);
  if (held != nullptr && !module_inherits_failure(s)) tessveto_take_map(&run->map, held, w, s);
  p->map_to_read = held == nullptr ? 1 : 0;
  tessveto_read_data(&run->map, &run->mask, &run->coverage, w, p, s);
  return !module_inherits_failure(s);
}

// Stages 6 to 8: deviation, dual-outlier and box deviation maps.
bool map_stages(TessvetoParams* p, const TessvetoFiles* f, const TessvetoLists* l, TessvetoWork* w,
                RunState* run, ModuleStatus* s, int k, std::vector<unsigned short>* rmask) {
  if (!p->outlier_given && !p->dual_given && !p->box_given) return true;
  const std::size_t i = static_cast<std::size_t>(k);
  try {
    run->proj.assign(static_cast<std::size_t>(p->frame_nx) * p->frame_ny, 0.0);
  } catch (const std::exception&) {
    std::printf("Error in allocating memory for Proj_Img image \n");
    s->code = module_code(kFnCompute, kMsgMallocFailed);
    return false;
  }
  if (p->outlier_given && !deviation_stage(p, l, w, run, s, k, rmask)) return false;
  if (p->dual_given) {
    p->dual_stage = 1;
    // Refine mode read this frame's dual-outlier map for the deviation stage.
    std::vector<double>* held = p->outlier_given && p->refine_outlier != 0 ? &run->dual : nullptr;
    if (!next_map(p, f, l, w, run, s, k, l->duals[i], held) ||
        !do_dual_interp(p, s, w, &run->planes, run->coverage, run->map, &run->proj)) {
      return false;
    }
    set_stage_bits(run->proj, p, p->out_du_bit, "Dual: ", s->verbose, rmask, &run->counts.dual);
  }
  if (p->box_given) {
    p->box_stage = 1;
    if (!next_map(p, f, l, w, run, s, k, l->boxes[i], nullptr) ||
        !do_box_interp(p, s, w, &run->planes, run->coverage, run->map, &run->proj)) {
      return false;
    }
    set_stage_bits(run->proj, p, p->out_box_bit, "BOX: ", s->verbose, rmask, &run->counts.box);
  }
  return true;
}

// Coverage under the frame's first map, from the coverage tiles: the
// deviation image (already read), else the dual-outlier or box deviation
// image, read here for its size and offset.
void tile_coverage(TessvetoParams* p, const TessvetoLists* l, TessvetoWork* w, RunState* run,
                   ModuleStatus* s, int k) {
  if (!p->coverage_given || p->single_coverage) return;
  const std::size_t i = static_cast<std::size_t>(k);
  if (!p->outlier_given) {
    if (!p->dual_given && !p->box_given) return;
    w->map = p->dual_given ? l->duals[i] : l->boxes[i];
    p->map_to_read = 1;
    tessveto_read_data(&run->map, &run->mask, &run->coverage, w, p, s);
  }
  get_covg_img(l, w, p, s, &run->coverage);
}

bool one_frame(TessvetoParams* p, const TessvetoFiles* f, const TessvetoLists* l, TessvetoWork* w,
               RunState* run, ModuleStatus* s, int k) {
  const std::size_t i = static_cast<std::size_t>(k);
  p->map_to_read = p->mask_read = p->dual_stage = p->box_stage = 0;
  if (p->outlier_given) {
    w->map = l->outliers[i];
    p->map_to_read = 1;
  }
  setup_planes(p, s, f, w, l, &run->planes, k);
  w->mask = l->masks.empty() ? std::string() : l->masks[i];
  tessveto_read_data(&run->map, &run->mask, &run->coverage, w, p, s);
  tile_coverage(p, l, w, run, s, k);
  if (module_inherits_failure(s)) return false;
  std::vector<unsigned short>& rmask = run->rmask;
  try {
    rmask.assign(static_cast<std::size_t>(p->frame_nx) * p->frame_ny, 0);
  } catch (const std::exception&) {
    std::printf("Error in allocating memory for RMask image \n");
    s->code = module_code(kFnCompute, kMsgMallocFailed);
    return false;
  }
  if (!l->masks.empty()) radiation_hits(p, run->mask, s->verbose, &rmask, &run->counts.radhit);
  if (!map_stages(p, f, l, w, run, s, k, &rmask)) return false;
  w->output = tessveto_output_name(w->frame, p->prefix);
  if (s->verbose) {
    std::printf("in file[%s]\n", w->frame.c_str());
    std::printf("outfile[%s]\n", w->output.c_str());
  }
  tessveto_output(w, p, s, rmask, &run->outputs);
  run->mask.clear();
  run->proj.clear();
  if (!p->single_coverage) run->coverage.values.clear();
  return !module_inherits_failure(s);
}

// Every name the run will write fits the name fields.
bool names_fit(const TessvetoParams* p, const TessvetoLists* l, ModuleStatus* s) {
  for (const std::string& frame : l->frames) {
    if (!module_check_output_name(tessveto_spec(), tessveto_output_name(frame, p->prefix), s)) {
      return false;
    }
  }
  return module_check_output_name(tessveto_spec(), tessveto_stat_name(p->prefix), s);
}

// No output of the run may replace a file it reads.
void record_inputs(const TessvetoFiles* f, const TessvetoLists* l) {
  for (const char* list :
       {f->namelist, f->images, f->outliers, f->masks, f->coverage, f->duals, f->boxes}) {
    if (list[0] != '\0') skyweave::record_input_file(list);
  }
  for (const auto* names :
       {&l->frames, &l->outliers, &l->duals, &l->boxes, &l->masks, &l->coverages}) {
    for (const std::string& name : *names) skyweave::record_input_file(name);
  }
}

// A held output that cannot be published fails the run unless it failed
// already.
void publish(skyweave::OutputBatch* outputs, ModuleStatus* status) {
  std::string error;
  if (outputs->publish(&error)) return;
  std::printf("%s\n", error.c_str());
  if (!module_inherits_failure(status)) status->code = module_code(kFnCompute, kMsgWriteData);
}

}  // namespace

void tessveto_compute_results(TessvetoParams* params, const TessvetoFiles* files,
                              const TessvetoLists* lists, TessvetoWork* work,
                              ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  if (!names_fit(params, lists, status)) return;
  record_inputs(files, lists);
  if (params->single_coverage) work->coverage = lists->coverages.front();
  const std::string stat_name = tessveto_stat_name(params->prefix);
  skyweave::OutputStream stat;
  std::string error;
  if (!stat.open(stat_name, &error)) {
    std::printf("Error in opening Output stat table File %s\n", stat_name.c_str());
    status->code = module_code(kFnCompute, kMsgFopenFailed);
    return;
  }
  RunState run;
  bool ok = true;
  for (int k = 0; ok && k < static_cast<int>(lists->frames.size()); ++k) {
    ok = one_frame(params, files, lists, work, &run, status, k);
  }
  Release_TwoPlane(&run.planes);
  if (ok) {
    tessveto_write_stats(stat.get(), params, run.counts);
    if (!stat.commit(&error, &run.outputs)) {
      std::printf("Error in writing Output stat table File %s\n", error.c_str());
      status->code = module_code(kFnCompute, kMsgWriteData);
    }
  }
  publish(&run.outputs, status);
}
