// tessback's frame loop: for each input frame its geometry, its inputs,
// the repair of its regridded frame and the outputs.
#include <cstdio>
#include <new>
#include <string>

#include "reproject/tessback/tessback_frame.h"
#include "support/output/output_file.h"

namespace {

// The code packs function and message together: kTbFnCompute (0x11) with kTbMsgMalloc (0x71) gives
// 0x110071. The constant false lets a caller set the status and give up in one statement.
bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTbFnCompute, message);
  return false;
}

void set_slot(char* slot, const std::vector<std::string>& names, int i) {
  // A list that was not named is an empty vector, so its slot becomes "" and no name from the
  // previous frame lingers in the reused record.
  const bool has = i < static_cast<int>(names.size());
  std::snprintf(slot, kTessbackName, "%s", has ? names[static_cast<std::size_t>(i)].c_str() : "");
}

void fill_frame(const TessbackOptions* o, const TessbackLists* l, int i, TessbackFrame* fr) {
  set_slot(fr->image, l->images, i);
  set_slot(fr->regridded, l->regridded, i);
  set_slot(fr->rmask, l->rmasks, i);
  set_slot(fr->coverage, l->coverages, i);
  set_slot(fr->unc, o->use_unc ? l->uncs : std::vector<std::string>{}, i);
  set_slot(fr->regridded_unc, o->use_unc ? l->regridded_uncs : std::vector<std::string>{}, i);
  // With one PMASK image for all frames, the list step has already put its name in the slot and
  // lists->pmasks is empty; filling the slot here would erase it.
  if (!o->single_pmask) set_slot(fr->pmask, l->pmasks, i);
  set_slot(fr->dmask, l->dmasks, i);
  set_slot(fr->bmask, l->bmasks, i);
}

bool read_gain(const TessbackFiles* files, TessbackFrame* fr, TessbackOptions* o, ModuleStatus* s) {
  // The gain image borrows the input-frame slot, since a negative frame_index makes the reader
  // take that slot alone. The frame loop sets both image and frame_index again before it uses
  // them.
  std::snprintf(fr->image, kTessbackName, "%s", files->gain);
  std::snprintf(fr->gain, kTessbackName, "%s", files->gain);
  o->frame_index = -1;
  TessbackArrays gain;
  tessback_read_data(&gain, fr, o, s);
  if (s->code != 0) return false;
  const std::size_t n = static_cast<std::size_t>(fr->naxes[0]) * fr->naxes[1];
  try {
    // Only the first plane is kept: axes of 256, 256 and 4 leave 65536 values.
    o->gain.assign(gain.image.begin(), gain.image.begin() + static_cast<long>(n));
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for gain correction image \n");
    return fail(s, kTbMsgMalloc);
  }
  // The axes are saved now because reading the first input frame overwrites naxes, and the gain
  // size is still needed for comparison.
  for (int k = 0; k < 3; ++k) fr->gain_naxes[k] = fr->naxes[k];
  return true;
}

// The two-plane record of one frame, released on every path.
struct TwoPlaneOwner {
  // Zeroed at construction because the destructor also runs when tessback_geom_trans returns
  // before setting the record up.
  TwoPlaneRecord rec{};
  ~TwoPlaneOwner() { Release_TwoPlane(&rec); }
};

bool allocate_work(const TessbackOptions* o, TessbackArrays* a, ModuleStatus* s) {
  // The cast comes first so that the product is formed in size_t; 50000 x 50000 would not fit a
  // 32-bit int.
  const std::size_t n = static_cast<std::size_t>(o->regridded_nx) * o->regridded_ny;
  try {
    a->footprint.assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for Aux image \n");
    return fail(s, kTbMsgMalloc);
  }
  if (a->coverage.empty()) a->coverage.assign(n, 0.0);  // no coverage map named
  return true;
}

bool process_frame(TessbackOptions* o, TessbackFrame* fr, ModuleStatus* s) {
  // place_rows leaves the name empty for a frame without a table row. This counts as success, so
  // the loop goes on to the next frame.
  if (fr->regridded[0] == '\0') {
    std::printf("Frame %s has no regridded frame in the geometry table: passed over\n", fr->image);
    return true;
  }
  TwoPlaneOwner two;
  // Must come first: it sets the method for the switch below and the regridded size that
  // allocate_work multiplies out.
  tessback_geom_trans(fr, o, &two.rec, s->verbose, s);
  if (s->code != 0) return false;
  if (s->verbose) std::printf("imx %d imy %d\n", o->regridded_nx, o->regridded_ny);
  tessback_output_names(fr, o, s);
  TessbackArrays a;
  tessback_read_data(&a, fr, o, s);
  tessback_prepare(fr, o, &a, s);
  if (s->code != 0 || !allocate_work(o, &a, s)) return false;
  switch (o->method) {
    case 2:
      do_reinterp_2(o, s, fr, &two.rec, &a);
      break;
    case 4:
      do_reinterp_4(o, s, fr, &two.rec, &a);
      break;
    // Only method 1 arrives here, as read_method refuses everything but 1, 2 and 4.
    default:
      do_reinterp_1(o, s, fr, &two.rec, &a);
      break;
  }
  tessback_output(fr, o, s, a);
  return s->code == 0;
}

}  // namespace

void tessback_compute_results(TessbackOptions* opts, TessbackFiles* files, TessbackLists* lists,
                              TessbackFrame* frame, ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  // Uncertainties are carried only when both lists are named; with just one, fill_frame leaves
  // both slots empty.
  opts->use_unc = files->uncs[0] != '\0' && files->regridded_uncs[0] != '\0';
  skyweave::OutputFile list_file;
  std::FILE* list = nullptr;
  if (files->output_list[0] != '\0') {
    if (!list_file.begin(files->output_list) ||
        (list = std::fopen(list_file.temp_path().c_str(), "w")) == nullptr) {
      std::printf(" COMPUTE_RESULT : cannot open file: %s\n", files->output_list);
      fail(status, kTbMsgFopen);
      return;
    }
  }
  // A failed gain read skips the whole loop but still reaches the list clean-up below.
  const bool gain_ok = files->gain[0] == '\0' || read_gain(files, frame, opts, status);
  int listed = 0;
  for (int i = 0; gain_ok && i < lists->count; ++i) {
    opts->frame_index = i;
    fill_frame(opts, lists, i, frame);
    std::printf("Processing image  [%s]\n", frame->image);
    std::fflush(stdout);
    if (!process_frame(opts, frame, status)) break;
    if (list != nullptr && frame->regridded[0] != '\0') {
      // The + 1 drops the leading "!", which tells CFITSIO to overwrite: "!a.fits" is listed as
      // "a.fits".
      std::fprintf(list, "%s\n", frame->output + 1);
      ++listed;
    }
  }
  if (list == nullptr) return;
  // The frames written before a failure stay listed; a run that failed
  // before finishing one leaves no list.
  if (status->code != 0 && listed == 0) {
    std::fclose(list);
    list_file.discard();
    return;
  }
  // Closing flushes the buffered lines and can itself fail, in which case the list is not
  // committed.
  if (std::fclose(list) != 0 || !list_file.commit()) {
    std::printf(" COMPUTE_RESULT : cannot open file: %s\n", files->output_list);
    // An earlier frame failure keeps its own code.
    if (status->code == 0) fail(status, kTbMsgFopen);
  }
}
