// tesscull's inputs: the GRF, the geometry input, the uncertainty and
// output-name lists, the tiling, and the parts of a frame that lie in the
// current tile.
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

#include "outliers/tesscull/tesscull.h"
#include "support/module/module_lists.h"
#include "support/module/module_numbers.h"

namespace {

// A hook for the shared geometry reader, set in tesscull_read_geom; it prints the FITS status and
// ignores the unnamed int.
void report_open_failure(const char* name, int, int fits_status) {
  std::printf("READ_GEOM: Error in reading file [%s] fits stat %d \n", name, fits_status);
}

// How one list of names, one per frame, is announced, echoed and refused.
struct NamesList {
  const char* title;     // " get_list: file containing %s %s\n"
  const char* label;     // "i %d %s[%s]\n"
  const char* mismatch;  // printed when the count differs; null for none
  ListNames role;
};

// Count differs -> 0x60004.
void read_names(const char* path, const NamesList& list, int count, std::vector<std::string>* names,
                ModuleStatus* s) {
  // An empty path is no error: names stays as it was, and tesscull_output_name builds names from
  // the prefix when there is no output list.
  if (module_inherits_failure(s) || path[0] == '\0') return;
  if (s->verbose) std::printf(" get_list: file containing %s %s\n", list.title, path);
  if (!module_read_list(tesscull_spec(), path, list.role, names, s)) return;
  // Lists are matched to frames by position: entry k belongs to frame k, so a list of another
  // length is refused.
  if (!module_check_list_count(tesscull_spec(), names->size(), count, s)) {
    if (list.mismatch != nullptr) std::printf("%s", list.mismatch);
    return;
  }
  if (!s->verbose) return;
  for (std::size_t i = 0; i < names->size(); ++i) {
    std::printf("i %d %s[%s]\n", static_cast<int>(i), list.label, (*names)[i].c_str());
  }
}

// Returns false so that a caller can set the code and leave in one statement.
bool read_fail(ModuleStatus* s, int message) {
  s->code = module_code(kTcFnReadData, message);
  return false;
}

bool read_window(const std::string& path, const FrameWindowBounds& w, std::vector<float>* out,
                 ModuleStatus* s) {
  // Running out of memory is caught here and becomes kMsgMallocFailed in the status; a nonzero
  // FITS status becomes kMsgCouldNotRead.
  try {
    if (read_frame_window(path, w, out).fits_status == 0) return true;
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for input Images \n");
    return read_fail(s, kMsgMallocFailed);
  }
  return read_fail(s, kMsgCouldNotRead);
}

}  // namespace

skyweave::WcsPtr tesscull_grf_read(TesscullParams* params, TesscullFiles* files,
                                   ModuleStatus* status) {
  return mosaic_grf_read(files->grf_in, params->cd, status);
}

void tesscull_read_geom(TesscullParams* params, TesscullFiles* files, TesscullFrames* frames,
                        ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  GeomReaderSpec spec;
  spec.refuse_no_frames = true;
  spec.join_with_slash = true;
  spec.keep_first_header = true;
  spec.report_open_failure = report_open_failure;
  spec.naxis_failure_text = "READ_GEOM: Error in Keyword 'NAXIS' Read in FITS file %s\n";
  spec.offset_missing_text[0] = "READ_GEOM: Missing Keyword 'TWRPOFFX' in FITS file %s\n";
  spec.offset_missing_text[1] = "READ_GEOM: Missing Keyword 'TWRPOFFY' in FITS file %s\n";
  // This hook only echoes, and only in verbose mode; it changes neither the frame nor the status.
  spec.frame_keywords = [&](int k, fitsfile*, const GeomFrame& f, ModuleStatus* s) {
    if (s->verbose)
      std::printf("im %d size %d %d off %d %d\n", k, f.nx, f.ny, f.x_offset, f.y_offset);
  };
  GeomInput in;
  if (!read_geom_input(files->geom_in, tesscull_spec(), spec, params->cd, &in, status)) return;
  // The frames are taken over only after a successful read, so a failed one leaves frames->frames
  // untouched.
  frames->frames = std::move(in.frames);
}

void tesscull_get_flist(TesscullParams*, TesscullFiles* files, TesscullFrames* frames,
                        ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  // Both lists are held against the number of frames, so tesscull_read_geom must have filled
  // frames->frames first.
  const int count = static_cast<int>(frames->frames.size());
  const NamesList uncs{"Uncertainty images fits names", "Unc image",
                       "Number of files in the geom table does not match with\nnumber of "
                       "uncertainty files \n",
                       ListNames::kInputs};
  const NamesList outputs{"Output file names", "Output image", nullptr, ListNames::kOutputs};
  read_names(files->unc_in, uncs, count, &frames->uncs, status);
  // A failure in the uncertainty list stays in status, and read_names then returns at once for the
  // output list.
  read_names(files->out_list, outputs, count, &frames->outputs, status);
}

void tesscull_tile_geom(TesscullParams* params, ModuleStatus* status, const WorldCoor* grf) {
  // This test must stay ahead of the use of grf, which is dereferenced below without a test of its
  // own.
  if (module_inherits_failure(status)) return;
  grf_tile_geom(module_double_to_int(grf->nxpix), module_double_to_int(grf->nypix),
                params->tile_xsiz, params->tile_ysiz, false, status, &params->tiles);
}

bool tesscull_read_data(TesscullPart* part, const TesscullWorkNames* names,
                        const TesscullParams* params, ModuleStatus* status, int k) {
  if (module_inherits_failure(status)) return false;
  if (status->verbose) {
    std::printf("read_data: Reading input data from FITS file %s\n", names->frame.c_str());
  }
  const FrameWindowBounds& w = params->overlap;
  // The window is kept with the part because the output step needs it later to place the
  // deviations in the frame's image. The caller must have set params->overlap for this frame
  // before the call.
  part->frame_window = w;
  if (!read_window(names->frame, w, &part->values, status)) return false;
  if (!names->unc.empty() && !read_window(names->unc, w, &part->uncs, status)) return false;
  if (names->unc.empty()) part->uncs.clear();
  try {
    // NaN stands for "not judged": the kernel overwrites the pixels it judges and the rest reach
    // the output as NaN. One index serves values and deviations, so their sizes must agree: a
    // window of 100 by 50 pixels gives 5000 elements in both.
    part->deviations.assign(part->values.size(), std::numeric_limits<float>::quiet_NaN());
  } catch (const std::bad_alloc&) {
    return read_fail(status, kMsgMallocFailed);
  }
  if (status->verbose) std::printf("mask initialised for %d\n", k);
  return true;
}
