// tesswarpflag's work step: every mask through geometry, reading,
// projection and output, a line of the output list for each (list mode)
// and a geometry-table row for each.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "reproject/common/twin_front.h"
#include "reproject/tesswarpflag/tesswarpflag.h"
#include "support/common/checked_size.h"
#include "support/geometry/geom_table.h"
#include "support/module/module_naming.h"
#include "support/output/output_file.h"
#include "support/output/output_stream.h"

namespace {

// The run's text outputs. Each takes its name after the frames: it never
// names a file that was not written whole. After a failure it still holds
// the lines of the frames finished before it; a run that finished none
// leaves none.
struct RunTexts {
  skyweave::OutputStream table, list;
  int frames_done = 0;
};

// Every output name, checked before the first is written: a name cut to
// its slot would put two frames' outputs into one file.
bool names_fit(const TesswarpflagOptions* o, const TwinLists* l, std::size_t* longest,
               ModuleStatus* s) {
  for (const std::string& mask : l->images) {
    const std::string name = tesswarpflag_output_name(o, mask.c_str());
    if (name.size() > kTwinName - 1) {
      std::printf("Output: Error in creating %s\n", name.c_str());
      s->code = module_code(kTwfFnOutput, kTwfMsgFopen);
      return false;
    }
    *longest = std::max(*longest, module_file_part(name.substr(1)).size());
  }
  return true;
}

bool open_table(const TesswarpflagOptions* o, const TwinFiles* f, std::size_t longest,
                skyweave::OutputStream* table, ModuleStatus* s) {
  if (f->geomtbl[0] == '\0') return true;
  std::string error;
  if (!table->open(f->geomtbl, &error)) {
    std::printf("Error in opening Output Geometry Table File %s\n", f->geomtbl);
    std::printf("%s\n", error.c_str());
    s->code = module_code(kTwfFnCompute, kTwfMsgFopen);
    return false;
  }
  const std::string dir = module_dir_part(o->prefix);
  if (s->verbose) std::printf("dir [%s]\n", dir.c_str());
  std::fputs(geometry_table_header(dir, longest).c_str(), table->get());
  return true;
}

// List mode: the output list is the prefix, "_" and the mask list's base
// name.
bool open_list(const TesswarpflagOptions* o, TwinFiles* f, skyweave::OutputStream* list,
               ModuleStatus* s) {
  if (o->single_file) return true;
  const std::string name = module_output_name(o->prefix, "_", module_base_name(f->images));
  if (name.size() > kTwinName - 1 || !list->open(name)) {
    std::printf("Error in opening Output Img list File %s\n", name.c_str());
    s->code = module_code(kTwfFnCompute, kTwfMsgFopen);
    return false;
  }
  std::snprintf(f->output_list, kTwinName, "%s", name.c_str());
  return true;
}

bool commit(skyweave::OutputStream* out, const char* message, ModuleStatus* s) {
  std::string reason;
  if (!out->active() || out->commit(&reason)) return true;
  std::printf(message, out->target().c_str());
  std::printf("%s\n", reason.c_str());
  s->code = module_code(kTwfFnCompute, kTwfMsgFopen);
  return false;
}

void close_texts(RunTexts* t, ModuleStatus* s) {
  if (s->code != 0 && t->frames_done == 0) return;  // both discarded
  ModuleStatus after_failure{0, s->verbose};
  ModuleStatus* into = s->code == 0 ? s : &after_failure;
  commit(&t->list, "Error in opening Output Img list File %s\n", into);
  commit(&t->table, "Error in opening Output Geometry Table File %s\n", into);
}

bool allocate(int w, int h, std::vector<std::int16_t>* image, ModuleStatus* s) {
  try {
    std::size_t n = 0;
    if (!skyweave::checked_array_size({w, h}, sizeof(std::int16_t), &n)) throw std::bad_alloc();
    image->assign(n, 0);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for output image \n");
    s->code = module_code(kTwfFnCompute, kTwfMsgMalloc);
    return false;
  }
  return true;
}

// One mask; false ends the run.
bool project_frame(int i, TesswarpflagOptions* o, TwinFrame* frame, const WorldCoor* grf,
                   RunTexts* t, ModuleStatus* s) {
  TwoPlaneRecord rec{};
  const int frame_status =
      tesswarpflag_geom_trans(frame->input, frame->bcd, o, &rec, grf, s->verbose);
  if (frame_status != 0 && (frame_status & 0xFFFF) != kTwfNoOverlap) {
    Release_TwoPlane(&rec);
    s->code = frame_status;
    return false;
  }
  std::vector<std::int16_t> pixels, image;
  tesswarpflag_read_data(&pixels, frame, o, s);
  TwinGrid& g = o->grid;
  if (frame_status != 0 && s->code == 0) {
    // Without overlap the box is the mask's own size at offsets 0.
    g.image_x = frame->naxes[0];
    g.image_y = frame->naxes[1];
    g.offset_x = g.offset_y = 0.0;
  }
  if (s->code == 0 && s->verbose) std::printf("imx %d imy %d\n", g.image_x, g.image_y);
  if (s->code == 0 && allocate(g.image_x, g.image_y, &image, s)) {
    do_interp_mask(&g, s, frame, &rec, pixels.data(), image.data());
  }
  Release_TwoPlane(&rec);
  tesswarpflag_output(frame, o, s, grf, image);
  if (s->code != 0) return false;
  const std::string written = frame->output + 1;
  if (t->list.active()) std::fprintf(t->list.get(), "%-s\n", written.c_str());
  if (t->table.active()) {
    const std::string row =
        geometry_table_row(i + 1, g.image_x, g.image_y, static_cast<int>(g.offset_x),
                           static_cast<int>(g.offset_y), module_file_part(written));
    std::fputs(row.c_str(), t->table.get());
  }
  ++t->frames_done;
  return true;
}

}  // namespace

void tesswarpflag_compute_results(TesswarpflagOptions* o, TwinFiles* f, TwinLists* l,
                                  TwinFrame* frame, ModuleStatus* s, const WorldCoor* grf) {
  if (module_inherits_failure(s)) return;
  skyweave::record_input_file(f->grf_in);
  std::size_t longest = 0;
  if (!names_fit(o, l, &longest, s)) return;
  RunTexts t;
  if (!open_table(o, f, longest, &t.table, s) || !open_list(o, f, &t.list, s)) return;
  for (std::size_t i = 0; i < l->images.size(); ++i) {
    o->grid.frame_index = static_cast<int>(i);
    if (!o->single_file) {
      std::snprintf(frame->input, kTwinName, "%s", l->images[i].c_str());
      if (o->bcd_given) std::snprintf(frame->bcd, kTwinName, "%s", l->bcds[i].c_str());
    }
    std::printf("Processing image  [%s]\n", frame->input);
    std::fflush(stdout);
    if (!project_frame(static_cast<int>(i), o, frame, grf, &t, s)) break;
    if (!o->single_file) l->images[i].clear();
  }
  close_texts(&t, s);
}

int tesswarpflag_geom_trans(const char* mask, const char* pointing, TesswarpflagOptions* opts,
                            TwoPlaneRecord* rec, const WorldCoor* grf, int verbose) {
  TwinGeomInput in;
  in.image = mask;
  in.pointing = opts->bcd_given ? pointing : "";
  return twin_geom_trans(Twin::kTesswarpflag, in, &opts->grid, rec, grf, verbose);
}
