// tesswarp's work steps: the GRF update and the per-frame driver, which
// regrids every frame in input order, writes its files and lists it in the
// geometry table and the output lists.
#include <climits>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "interpolation/methods/point_sampling.h"
#include "interpolation/methods/tesswarp_methods.h"
#include "interpolation/tesswarp/tesswarp_pix_area_map.h"
#include "interpolation/tesswarp/tesswarp_steps.h"
#include "interpolation/tesswarp/tesswarp_tables.h"
#include "support/common/checked_size.h"
#include "support/geometry/grf_spectral.h"
#include "support/geometry/grf_update.h"
#include "support/module/module_naming.h"
#include "support/output/output_stream.h"
#include "support/polygon/nanvalue.h"

namespace {

constexpr int code(int message) { return module_code(kTwFnCompute, message); }

// The run's text outputs. They name the regridded files, so they take
// their names last, after the frames (commit_tables): they never name a
// file that was not written whole, and a run that is ended leaves none.
struct RunTables {
  skyweave::OutputStream geom, images, uncs;
  int listed = 0;  // frames recorded in them
};

void set_name(char* field, const std::string& name) {
  std::snprintf(field, kTesswarpName, "%s", name.c_str());
}

bool table_failed(const char* message, const char* path, const std::string& reason,
                  ModuleStatus* s) {
  std::printf(message, path);
  std::printf("%s\n", reason.c_str());
  s->code = code(kTwMsgFopen);
  return false;
}

bool open_table(const char* path, const char* message, skyweave::OutputStream* f,
                ModuleStatus* s) {
  std::string reason;
  if (f->open(path, &reason)) return true;
  return table_failed(message, path, reason, s);
}

constexpr const char* kGeomMessage = "Error in opening Output Geometry Table File %s\n";
constexpr const char* kImagesMessage = "Error in opening Output Img list File %s\n";
constexpr const char* kUncsMessage = "Error in opening Output Unc list File %s\n";

bool open_tables(TesswarpOptions* o, TesswarpFiles* fl, const TesswarpLists* l, RunTables* t,
                 ModuleStatus* s) {
  if (fl->geomtbl[0] != '\0') {
    if (!open_table(fl->geomtbl, kGeomMessage, &t->geom, s)) return false;
    const std::string dir = module_dir_part(o->out_prefix);
    if (s->verbose) std::printf("dir [%s]\n", dir.c_str());
    std::fputs(tw_geometry_header(dir, tw_longest_output_name(o->out_prefix, l->images)).c_str(),
               t->geom.get());
  }
  if (s->verbose) std::printf("image list is a fits %d\n", o->single_image);
  if (!o->single_image) {
    set_name(fl->image_list_out, tw_list_output_name(o, fl->image_list));
    if (!open_table(fl->image_list_out, kImagesMessage, &t->images, s)) return false;
  }
  if (fl->unc_list[0] == '\0') return true;
  o->unc_present = 1;
  if (o->single_image) return true;
  set_name(fl->unc_list_out, tw_list_output_name(o, fl->unc_list));
  return open_table(fl->unc_list_out, kUncsMessage, &t->uncs, s);
}

// The lists and the geometry table, once no frame is left to write.
void commit_tables(RunTables* t, ModuleStatus* s) {
  const std::pair<skyweave::OutputStream*, const char*> tables[] = {
      {&t->images, kImagesMessage}, {&t->uncs, kUncsMessage}, {&t->geom, kGeomMessage}};
  for (const auto& [table, message] : tables) {
    std::string reason;
    if (table->active() && !table->commit(&reason)) {
      table_failed(message, table->target().c_str(), reason, s);
      return;
    }
  }
}

// Reads an auxiliary image (gain, area map) as a frame with index -1 and
// keeps its first plane; size[] receives its NX, NY, NZ.
bool read_plane(const char* path, TesswarpOptions* o, TesswarpFrameNames* fr,
                std::vector<double>* plane, int size[3], const char* alloc_message,
                ModuleStatus* s) {
  TesswarpFrameNames aux = *fr;
  set_name(aux.image, path);
  aux.unc[0] = '\0';
  std::vector<double> image, unc;
  o->frame_index = -1;
  tesswarp_read_data(&image, &unc, &aux, o, s);
  if (module_inherits_failure(s)) return false;
  size[0] = aux.nx;
  size[1] = aux.ny;
  size[2] = aux.nz;
  try {
    plane->assign(image.begin(), image.begin() + static_cast<long>(aux.nx) * aux.ny);
  } catch (const std::bad_alloc&) {
    std::printf("%s", alloc_message);
    s->code = code(kTwMsgMalloc);
    return false;
  }
  return true;
}

bool prepare_gain_and_area(TesswarpOptions* o, TesswarpFiles* fl, const TesswarpLists* l,
                           TesswarpFrameNames* fr, int* area_nx, int* area_ny, ModuleStatus* s) {
  int size[3] = {0, 0, 0};
  if (o->gain_given) {
    if (!read_plane(fl->gain_in, o, fr, &o->gain, size,
                    "Error in allocating memory for gain correction image \n", s)) {
      return false;
    }
    fr->gain_nx = size[0];
    fr->gain_ny = size[1];
    fr->gain_nz = size[2];
  }
  if (!o->conserve_flux) return true;
  if (o->area_map_given) {
    if (!read_plane(fl->cellspan_in, o, fr, &o->area_map, size,
                    "Error in allocating memory for pixel area map \n", s)) {
      return false;
    }
    *area_nx = size[0];
    *area_ny = size[1];
    return true;
  }
  TesswarpFrameNames first = *fr;
  set_name(first.image, l->images.empty() ? "" : l->images[0]);
  set_name(first.out_image, fl->cellspan_out);
  if (tesswarp_pix_area_map(o, &first, s) == 1) o->conserve_flux = 0;
  *area_nx = first.nx;
  *area_ny = first.ny;
  return !module_inherits_failure(s);
}

void current_names(const TesswarpOptions* o, const TesswarpLists* l, int i,
                   TesswarpFrameNames* fr) {
  if (!o->single_image) set_name(fr->image, l->images[i]);
  if (!o->single_unc && !l->uncs.empty()) set_name(fr->unc, l->uncs[i]);
  if (!o->pmask_single && !l->pmasks.empty()) set_name(fr->pmask, l->pmasks[i]);
  if (!o->dmask_single && !l->dmasks.empty()) set_name(fr->dmask, l->dmasks[i]);
  if (!o->bmask_single && !l->bmasks.empty()) set_name(fr->bmask, l->bmasks[i]);
}

// Gain and area map multiply the frame's first plane (not the uncertainty).
bool apply_gain_and_area(const TesswarpOptions* o, const TesswarpFrameNames* fr, int area_nx,
                         int area_ny, std::vector<double>* image, ModuleStatus* s) {
  const std::size_t n = static_cast<std::size_t>(fr->nx) * fr->ny;
  if (o->gain_given) {
    if (fr->gain_nx != fr->nx || fr->gain_ny != fr->ny || fr->gain_nz != fr->nz) {
      std::printf("Unmatched size of Gain Correction and BCD images\n");
      s->code = module_code(kTwFnReadData, kTwMsgDims);
      return false;
    }
    for (std::size_t k = 0; k < n; ++k) (*image)[k] *= o->gain[k];
  }
  if (!o->conserve_flux) return true;
  if (area_nx != fr->nx || area_ny != fr->ny || o->area_map.size() < n) {
    std::printf("Unmatched size of pixel area map and BCD images\n");
    s->code = module_code(kTwFnReadData, kTwMsgDims);
    return false;
  }
  for (std::size_t k = 0; k < n; ++k) (*image)[k] *= o->area_map[k];
  return true;
}

int mask_value(const std::vector<short>& plane, std::size_t k) {
  return k < plane.size() ? static_cast<int>(plane[k]) : 0;
}

// Pixels flagged by a fatal mask bit become blank, in the uncertainty too.
void apply_fatal_bits(const TesswarpOptions* o, std::size_t n, std::vector<double>* image,
                      std::vector<double>* unc) {
  for (std::size_t k = 0; k < n; ++k) {
    if (iznand((*image)[k])) continue;
    const bool fatal = (mask_value(o->pmask, k) & o->pmask_fatal) != 0 ||
                       (mask_value(o->bmask, k) & o->bmask_fatal) != 0 ||
                       (mask_value(o->dmask, k) & o->dmask_fatal) != 0;
    if (!fatal) continue;
    (*image)[k] = nanvalue_blank_double();
    if (o->unc_present && k < unc->size()) (*unc)[k] = nanvalue_blank_double();
  }
}

// The output arrays of one frame.
struct FrameOutputs {
  std::vector<double> image, unc, covg, bad_covg;
};

bool allocate_outputs(const TesswarpOptions* o, FrameOutputs* out, ModuleStatus* s) {
  const char* message = "Error in allocating memory for output image \n";
  // Every plane at once: more than the memory holds would only be killed
  // half-way through filling them.
  const std::size_t planes = 2 + (o->unc_present ? 1 : 0) + (o->interp_method > 2 ? 1 : 0);
  std::size_t n = 0;
  if (!skyweave::checked_array_size({o->image_x, o->image_y}, planes * sizeof(double), &n)) {
    std::printf("%s", message);
    s->code = code(kTwMsgMalloc);
    return false;
  }
  try {
    out->image.assign(n, 0.0);
    message = "Error in allocating memory for output uncertainty image \n";
    if (o->unc_present) out->unc.assign(n, 0.0);
    message = "Error in allocating memory for output coverage map \n";
    out->covg.assign(n, 0.0);
    if (o->interp_method > 2) out->bad_covg.assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    std::printf("%s", message);
    s->code = code(kTwMsgMalloc);
    return false;
  }
  return true;
}

void prefill(FrameOutputs* out, double value) {
  out->image.assign(out->image.size(), value);
  out->unc.assign(out->unc.size(), value);
}

double* data_or_null(std::vector<double>& v) { return v.empty() ? nullptr : v.data(); }

// Method 1, on the refined input when FINERES >= 1.
void run_method_1(const RegridOptions* o, const RegridFrame* fr, const TwoPlaneRecord* rec,
                  const std::vector<double>& image, const std::vector<double>& unc,
                  FrameOutputs* out, ModuleStatus* s) {
  prefill(out, nanvalue_blank_double());
  const double* in_image = image.data();
  const double* in_unc = o->unc_present && !unc.empty() ? unc.data() : nullptr;
  std::vector<double> fine_image, fine_unc;
  if (o->fineres >= 1) {
    try {
      tesswarp_refine(fr->nx, fr->ny, in_image, in_unc, o->fineres, &fine_image, &fine_unc,
                      s->verbose);
    } catch (const std::bad_alloc&) {
      std::printf("Error in allocating memory for output image \n");
      s->code = code(kTwMsgMalloc);
      return;
    }
    in_image = fine_image.data();
    in_unc = in_unc != nullptr ? fine_unc.data() : nullptr;
  }
  do_interp_1(o, s, fr, rec, in_image, in_unc, out->image.data(), data_or_null(out->unc),
              out->covg.data());
}

// Method 4 in spectral mode: both passes of the spectral method. The grid
// it puts in place of *grf serves this frame's output; the second pass's
// geometry step leaves its sub-image in the run's options (for the output
// and the geometry table) and hands it to the method.
void run_sed(TesswarpOptions* opts, RegridOptions* o, RegridFrame* fr, const TwoPlaneRecord* rec,
             const std::vector<double>& image, const std::vector<double>& unc,
             FrameOutputs* out, ModuleStatus* s, WorldCoor** grf) {
  SedPassSteps steps;
  steps.interp_1 = do_interp_1;
  steps.geometry = [opts](RegridOptions* regrid, TwoPlaneRecord* r, WorldCoor** g,
                          ModuleStatus* st) {
    opts->sed_second_pass = regrid->sed_second_pass;
    int nx = 0, ny = 0;
    tesswarp_geom_trans("", opts, r, g, &nx, &ny, st);
    tw_set_sub_image(opts, regrid);
  };
  do_interp_sed(o, s, rec, fr, image.data(), unc.empty() ? nullptr : unc.data(), &out->image,
                &out->unc, &out->covg, &out->bad_covg, grf, steps);
}

// Sizes that options and the frame ask of a method, checked before any
// allocation: the refined frame of method 1 (F*NX x F*NY, whose sides are
// ints further on) and the sample-point grid of method 3 (g x g).
bool method_sizes_fit(const TesswarpOptions* o, const TesswarpFrameNames* fr,
                      const std::vector<double>& unc, ModuleStatus* s) {
  std::size_t count = 0;
  bool fit = true;
  if (o->interp_method == 1 && o->fineres >= 1) {
    const long long fnx = static_cast<long long>(fr->nx) * o->fineres;
    const long long fny = static_cast<long long>(fr->ny) * o->fineres;
    const std::size_t planes = unc.empty() ? 1 : 2;
    fit = fnx <= INT_MAX && fny <= INT_MAX &&
          skyweave::checked_array_size({fnx, fny}, planes * sizeof(double), &count);
  } else if (o->interp_method == 3) {
    fit = skyweave::checked_array_size({o->grid_ratio, o->grid_ratio}, sizeof(SamplePoint),
                                       &count);
  }
  if (fit) return true;
  std::printf("Error in allocating memory for output image \n");
  s->code = code(kTwMsgMalloc);
  return false;
}

void call_method(TesswarpOptions* opts, const TesswarpFiles* fl, const TesswarpFrameNames* names,
                 const TwoPlaneRecord* rec, const std::vector<double>& image,
                 const std::vector<double>& unc, FrameOutputs* out, ModuleStatus* s,
                 WorldCoor** grf) {
  RegridOptions o = tw_regrid_options(opts);
  o.freeflow_in = fl->freeflow_in;
  RegridFrame fr = tw_regrid_frame(names);
  TwoPlaneRecord copy = *rec;
  const double* u = unc.empty() ? nullptr : unc.data();
  double* ou = data_or_null(out->unc);
  switch (o.interp_method) {
    case 1: run_method_1(&o, &fr, &copy, image, unc, out, s); break;
    case 2: do_interp_2(&o, s, &copy, &fr, image.data(), u, out->image.data(), ou,
                        out->covg.data());
      break;
    case 3: do_interp_3(&o, s, &copy, &fr, image.data(), u, out->image.data(), ou,
                        out->covg.data(), out->bad_covg.data());
      break;
    case 4:
      if (!o.conserve_flux) prefill(out, nanvalue_blank_double());
      if (o.sed) {
        run_sed(opts, &o, &fr, &copy, image, unc, out, s, grf);
      } else {
        do_interp_4(&o, s, &copy, &fr, image.data(), u, out->image.data(), ou, out->covg.data(),
                    out->bad_covg.data());
      }
      break;
    case 5: do_interp_5(&o, s, &copy, &fr, image.data(), u, out->image.data(), ou,
                        out->covg.data(), out->bad_covg.data());
      break;
    default: break;  // no method: the output holds zeros
  }
}

void run_method(TesswarpOptions* opts, const TesswarpFiles* fl, const TesswarpFrameNames* names,
                const TwoPlaneRecord* rec, const std::vector<double>& image,
                const std::vector<double>& unc, FrameOutputs* out, ModuleStatus* s,
                WorldCoor** grf) {
  if (!method_sizes_fit(opts, names, unc, s)) return;
  try {
    call_method(opts, fl, names, rec, image, unc, out, s, grf);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for output image \n");
    s->code = code(kTwMsgMalloc);
  }
}

// After a frame of the spectral method: the grid as read is the grid again
// (the resampled one the method put in its place served this frame only,
// and is freed here).
void restore_grid(WorldCoor* as_read, TesswarpOptions* o, WorldCoor** grf) {
  o->sed_header.clear();
  if (as_read == nullptr || *grf == as_read) return;
  const skyweave::WcsPtr resampled(*grf);
  *grf = as_read;
}

struct RunState {
  RunTables tables;
  int area_nx = 0, area_ny = 0;
};

void record_frame(const TesswarpOptions* o, const TesswarpFrameNames* fr, int i, RunTables* t) {
  if (t->images.active()) std::fprintf(t->images.get(), "%-s\n", fr->out_image);
  if (t->geom.active()) {
    const std::string row = tw_geometry_row(i + 1, o->image_x, o->image_y,
                                            static_cast<int>(o->offset_x),
                                            static_cast<int>(o->offset_y),
                                            module_base_name(fr->out_image));
    std::fputs(row.c_str(), t->geom.get());
  }
  if (t->uncs.active()) std::fprintf(t->uncs.get(), "%-s\n", fr->out_unc);
  ++t->listed;
}

// One frame: geometry, input, corrections, method, output, tables.
void process_frame(int i, TesswarpOptions* o, const TesswarpFiles* fl, const TesswarpLists* l,
                   TesswarpFrameNames* fr, RunState* run, ModuleStatus* s, WorldCoor** grf) {
  o->frame_index = i;
  current_names(o, l, i, fr);
  std::printf("Processing image  [%s]\n", fr->image);
  std::fflush(stdout);
  o->sed_second_pass = 0;
  WorldCoor* const grid_as_read = *grf;
  TwoPlaneRecord rec{};
  ModuleStatus geom{0, s->verbose};
  int nx = 0, ny = 0;
  tesswarp_geom_trans(fr->image, o, &rec, grf, &nx, &ny, &geom);
  const int message = geom.code & 0xFFFF;
  const bool overlap = geom.code == 0;
  if (message != 0 && message != kTwMsgProjection) {
    s->code = geom.code;
    Release_TwoPlane(&rec);
    restore_grid(grid_as_read, o, grf);
    return;
  }
  std::vector<double> image, unc;
  tesswarp_read_data(&image, &unc, fr, o, s);
  if (!module_inherits_failure(s)) apply_gain_and_area(o, fr, run->area_nx, run->area_ny, &image, s);
  if (!overlap) {
    o->image_x = fr->nx;
    o->image_y = fr->ny;
    o->offset_x = o->offset_y = 0.0;
  }
  FrameOutputs out;
  if (!module_inherits_failure(s) && allocate_outputs(o, &out, s)) {
    if (!overlap) {
      prefill(&out, nanvalue_blank_double());
    } else {
      apply_fatal_bits(o, static_cast<std::size_t>(fr->nx) * fr->ny, &image, &unc);
      run_method(o, fl, fr, &rec, image, unc, &out, s, grf);
    }
    const TesswarpOutArrays arrays{out.image.data(), data_or_null(out.unc), out.covg.data(),
                                   data_or_null(out.bad_covg)};
    tesswarp_output(fr, o, s, *grf, arrays);
    if (!module_inherits_failure(s) && overlap) record_frame(o, fr, i, &run->tables);
  }
  o->edge_x.clear();
  o->edge_y.clear();
  Release_TwoPlane(&rec);
  restore_grid(grid_as_read, o, grf);
}

}  // namespace

namespace {

// The spectral GRF: the run's grid (the table's sampling under method 4,
// whose second pass resamples the slit axis itself), the slit keywords and
// one reference value per frame.
void spectral_grf_update(TesswarpOptions* opts, const TesswarpFiles* files,
                         const TesswarpLists* lists, ModuleStatus* status,
                         skyweave::WcsPtr* grf) {
  GrfSpectralRequest request;
  request.rescale.psize[0] = opts->psize_1;
  request.rescale.psize[1] = opts->psize_2;
  request.rescale.ratio[0] = opts->ratio_1;
  request.rescale.ratio[1] = opts->ratio_2;
  request.method4 = opts->interp_method == 4;
  request.num_frames = lists->num_images;
  GrfSpectral sp;
  grf_spectral_update(files->grf_in, files->grf_out, request, status, grf, &sp);
  opts->ra_slt = sp.kw.ra_slt;
  opts->dec_slt = sp.kw.dec_slt;
  opts->rot_slt = sp.kw.rot_slt;
  opts->crval1_per_frame = std::move(sp.crval1);
}

}  // namespace

void tesswarp_grf_update(TesswarpOptions* opts, TesswarpFiles* files, TesswarpLists* lists,
                         ModuleStatus* status, skyweave::WcsPtr* grf) {
  if (module_inherits_failure(status)) return;
  if (opts->sed) {
    spectral_grf_update(opts, files, lists, status, grf);
    return;
  }
  GrfRequest request;
  request.rescale.psize[0] = opts->psize_1;
  request.rescale.psize[1] = opts->psize_2;
  request.rescale.ratio[0] = opts->ratio_1;
  request.rescale.ratio[1] = opts->ratio_2;
  grf_update(files->grf_in, files->grf_out, request, grf_update_spec_tesswarp(), status, grf);
}

void tesswarp_compute_results(TesswarpOptions* opts, TesswarpFiles* files, TesswarpLists* lists,
                              TesswarpFrameNames* frame, ModuleStatus* status, WorldCoor* grf) {
  if (module_inherits_failure(status)) return;
  RunState run;
  if (!open_tables(opts, files, lists, &run.tables, status)) return;
  if (!prepare_gain_and_area(opts, files, lists, frame, &run.area_nx, &run.area_ny, status)) {
    return;
  }
  if (opts->debug_mode) {
    std::printf("**Debugging printout for the coordinates (%d, %d) in the mosaic reference "
                "frame**\n",
                opts->debug_x, opts->debug_y);
  }
  // Without a GRF table the single frame's own grid is made by the geometry
  // step into this slot; the record is owned here then.
  WorldCoor* own_grid = nullptr;
  WorldCoor** grid = grf != nullptr ? &grf : &own_grid;
  for (int i = 0; i < lists->num_images && !module_inherits_failure(status); ++i) {
    process_frame(i, opts, files, lists, frame, &run, status, grid);
  }
  const skyweave::WcsPtr own_grid_owner(own_grid);
  opts->gain.clear();
  // After a failure the tables still list the frames finished before it;
  // a run that finished none leaves no tables.
  if (!module_inherits_failure(status)) {
    commit_tables(&run.tables, status);
  } else if (run.tables.listed > 0) {
    ModuleStatus after_failure{0, status->verbose};
    commit_tables(&run.tables, &after_failure);
  }
}
