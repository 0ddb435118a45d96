// The regridded frame's files: interpolated image, coverage, bad coverage
// and uncertainty image.
#include <cerrno>
#include <cstdio>
#include <string>

#include "interpolation/tesswarp/tesswarp_header.h"
#include "interpolation/tesswarp/tesswarp_steps.h"
#include "support/common/fits_file.h"
#include "support/geometry/header_copy.h"
#include "support/module/module_naming.h"
#include "support/output/fits_keywords.h"
#include "support/output/fits_output.h"
#include "support/output/output_file.h"

namespace {

// Names and writes the files of one regridded frame: the image, then coverage, bad coverage and
// uncertainty where they apply. The same naming function serves the check of the whole run's
// output names and the writing of each frame, so both see the same names. Each file goes through
// one routine that creates it, copies a header, adds keywords, writes pixels and commits. The
// first failure sets the status code and ends the step, so later files of that frame are not
// started.
constexpr int code(int message) { return module_code(kTwFnOutput, message); }

// Writes at most kTesswarpName - 1 characters and a terminator, so the field must be an array of
// that length; a longer name is cut.
void set_name(char* field, const std::string& name) {
  std::snprintf(field, kTesswarpName, "%s", name.c_str());
}

// All four fields are overwritten, also with empty names. An empty coverage name is what later
// makes tesswarp_output skip that file, so no name of an earlier frame can linger.
void build_names(TesswarpFrameNames* fr, const TesswarpOptions* o) {
  const TwFrameOutputNames names = tw_frame_output_names(o, fr->image, fr->unc);
  set_name(fr->out_image, names.image);
  set_name(fr->out_covg, names.covg);
  set_name(fr->out_bad_covg, names.bad_covg);
  set_name(fr->out_unc, names.unc);
}

// A failed output: the step's message naming the file, then the reason
// (the library's or the system's error text) on a line of its own.
bool output_failed(const char* message, const char* name, const std::string& reason,
                   int message_code, ModuleStatus* s) {
  std::printf(message, name);
  std::printf("%s\n", reason.c_str());
  s->code = code(message_code);
  return false;
}

// For failures that come with a CFITSIO status; create and commit fill in a reason text of their
// own.
std::string fits_reason(const char* name, int fits_status) {
  return std::string(name) + ": " + skyweave::fits_status_text(fits_status);
}

// One output file: created as a BITPIX -32 image of the sub-image's size,
// the header of `header_from`, the keywords of `kind`, the data. It takes
// its name only when all of it is written; after a failure nothing of it
// is left.
bool write_file(const char* name, fitsfile* header_from, TwOutputKind kind,
                const TesswarpOptions* o, const WorldCoor* grf, const double* data,
                const char* copy_message, ModuleStatus* s) {
  const char* create_message = "Output: Error in creating %s\n";
  std::string reason;
  skyweave::FitsOutput out;
  if (!out.create(name, &reason)) {
    return output_failed(create_message, name, reason, kTwMsgFopen, s);
  }
  int fits_status = 0;
  // CFITSIO takes the fastest-varying axis first, so x precedes y and the data must be stored row
  // by row.
  long axes[2] = {o->image_x, o->image_y};
  if (fits_create_img(out.get(), FLOAT_IMG, 2, axes, &fits_status) != 0) {
    return output_failed(create_message, name, fits_reason(name, fits_status), kTwMsgFopen, s);
  }
  // The copy has to precede tw_write_keywords, which adds RADESYS and EQUINOX depending on what
  // the copied header already holds.
  if ((fits_status = tw_copy_header(header_from, out.get())) != 0) {
    return output_failed(copy_message, name, fits_reason(name, fits_status), kTwMsgBadHeader, s);
  }
  // Placed between the copy and the new keywords so that it acts on copied cards and cannot remove
  // those written next.
  delete_keywords(out.get(), &fits_status);
  if ((fits_status = tw_write_keywords(out.get(), kind, o, grf)) != 0) {
    return output_failed("Output: Error in writing keyword for  %s\n", name,
                         fits_reason(name, fits_status), kTwMsgKeywordWrite, s);
  }
  const char* data_message = "Output: Error in writing data for  %s\n";
  // The cast widens the first factor before the product is formed: 50000 x 50000 gives 2500000000,
  // beyond a 32-bit int.
  const LONGLONG n = static_cast<LONGLONG>(o->image_x) * o->image_y;
  // Cleared so that a value found in errno after the write cannot stem from an earlier call.
  errno = 0;
  // The buffer is double while the file holds 32-bit floats, so the values are narrowed on
  // writing. Pixel numbers start at 1 in CFITSIO.
  if (skyweave::write_fits_pixels(out.get(), TDOUBLE, 1, n, data, &fits_status) != 0) {
    return output_failed(data_message, name, fits_reason(name, fits_status), kTwMsgKeywordWrite, s);
  }
  if (!out.commit(&reason)) {
    return output_failed(data_message, name, reason, kTwMsgKeywordWrite, s);
  }
  return true;
}

// The message is a printf format with exactly one %s for the path. On success the status is left
// untouched and the handle stays in f, which must live as long as the handle is used.
bool open_input(const char* path, const char* message, skyweave::FitsFile* f, ModuleStatus* s) {
  int fits_status = 0;
  if (skyweave::open_fits_input(f->out(), path, &fits_status) == 0) return true;
  std::printf(message, path);
  s->code = code(kTwMsgFopen);
  return false;
}

bool write_uncertainty(const TesswarpFrameNames* fr, const TesswarpOptions* o, const WorldCoor* grf,
                       const double* data, skyweave::FitsFile* frame_file, ModuleStatus* s) {
  if (s->verbose) {
    std::printf("unc out [%s]\n", fr->out_unc);
    std::printf("unc in [%s]\n", fr->unc);
  }
  // Declared outside the branch below so that the handle taken from it is still open when
  // write_file copies the header.
  skyweave::FitsFile unc_file;
  fitsfile* from = frame_file->get();
  // A frame with its own uncertainty image passes on that image's header; otherwise the header of
  // the already opened frame is used.
  if (fr->unc[0] != '\0') {
    if (!open_input(fr->unc, "Error in openeing %s\n", &unc_file, s)) return false;
    from = unc_file.get();
  }
  return write_file(fr->out_unc, from, TwOutputKind::kUncertainty, o, grf, data,
                    "Error in copying hdr for %s\n", s);
}

// Every file the run reads that no list names: no output may replace one.
void record_named_inputs(const TesswarpFiles* f) {
  // Names left empty stand for inputs not given and are skipped.
  for (const char* name : {f->grf_in, f->freeflow_in, f->cellspan_in, f->gain_in, f->image_list,
                           f->unc_list, f->bmask_list, f->dmask_list, f->pmask_list}) {
    if (name[0] != '\0') skyweave::record_input_file(name);
  }
}

// Stops at the first name refused. Names of outputs that will not be written are empty and are
// passed on like the others.
bool names_fit(const TwFrameOutputNames& n, ModuleStatus* s) {
  const ModuleSpec& spec = tesswarp_spec();
  for (const std::string* name : {&n.image, &n.covg, &n.bad_covg, &n.unc}) {
    if (!module_check_output_name(spec, *name, s)) return false;
  }
  return true;
}

}  // namespace

// With prefix "out", root name "a" and suffix "cov" the coverage file becomes "out_a_cov.fits". An
// empty result means that the file is not wanted.
TwFrameOutputNames tw_frame_output_names(const TesswarpOptions* o, const std::string& image,
                                         const std::string& unc) {
  TwFrameOutputNames names;
  const std::string base = module_base_name(image);
  names.image = module_output_name(o->out_prefix, "_", base);
  // An image name without an extension gets no coverage names, so neither coverage file is written
  // for it.
  if (module_has_extension(base)) {
    const std::string root = std::string(o->out_prefix) + "_" + module_root_name(base) + "_";
    if (o->covg_suffix[0] != '\0') names.covg = root + o->covg_suffix + ".fits";
    // Bad coverage is named only for interpolation methods 3 and up, and only when its suffix is
    // set.
    if (o->interp_method >= 3 && o->bad_covg_suffix[0] != '\0') {
      names.bad_covg = root + o->bad_covg_suffix + ".fits";
    }
  }
  // Without an uncertainty name the image's own is used, and "_unc_" keeps the result apart from
  // the interpolated image. This name is set even when no uncertainty is written.
  names.unc =
      module_output_name(o->out_prefix, "_unc_", module_base_name(unc.empty() ? image : unc));
  return names;
}

std::string tw_list_output_name(const TesswarpOptions* o, const char* list) {
  return module_output_name(o->out_prefix, "_", module_base_name(list));
}

void tesswarp_check_outputs(const TesswarpOptions* opts, const TesswarpFiles* files,
                            const TesswarpLists* lists, ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  record_named_inputs(files);
  const ModuleSpec& spec = tesswarp_spec();
  const bool uncs = files->unc_list[0] != '\0';
  // A single image comes without a list, so there is no list output name to check.
  if (!opts->single_image) {
    if (!module_check_output_name(spec, tw_list_output_name(opts, files->image_list), status)) {
      return;
    }
    if (uncs &&
        !module_check_output_name(spec, tw_list_output_name(opts, files->unc_list), status)) {
      return;
    }
  }
  for (int i = 0; i < lists->num_images; ++i) {
    // A single uncertainty image serves all frames: frame 3 then takes entry 0, otherwise entry 3.
    const std::string unc = !uncs ? "" : lists->uncs[opts->single_unc ? 0 : i];
    TwFrameOutputNames names = tw_frame_output_names(opts, lists->images[i], unc);
    // Drops the fallback name derived from the image, since without an uncertainty list it would
    // be checked for nothing.
    if (!uncs) names.unc.clear();
    if (!names_fit(names, status)) return;
  }
}

void tesswarp_output(TesswarpFrameNames* frame, const TesswarpOptions* opts, ModuleStatus* status,
                     const WorldCoor* grf, const TesswarpOutArrays& arrays) {
  if (module_inherits_failure(status)) return;
  build_names(frame, opts);
  if (status->verbose) {
    std::printf("in file[%s]\n", frame->image);
    std::printf("outfile[%s]\n", frame->out_image);
  }
  // Stays open to the end of the step, because each output copies its header from here unless the
  // uncertainty image has its own.
  skyweave::FitsFile in;
  if (!open_input(frame->image, "Output: Error in opening %s\n", &in, status)) return;
  if (!write_file(frame->out_image, in.get(), TwOutputKind::kImage, opts, grf, arrays.image,
                  "Output: Error in copying header %s\n", status)) {
    return;
  }
  if (frame->out_covg[0] != '\0') {
    if (!write_file(frame->out_covg, in.get(), TwOutputKind::kCoverage, opts, grf, arrays.covg,
                    "Error in copying hdr for %s\n", status)) {
      return;
    }
    // Nested in the coverage branch, so bad coverage is written only along with coverage, and only
    // when both its name and its array exist.
    if (frame->out_bad_covg[0] != '\0' && arrays.bad_covg != nullptr &&
        !write_file(frame->out_bad_covg, in.get(), TwOutputKind::kCoverage, opts, grf,
                    arrays.bad_covg, "Error in copying hdr for %s\n", status)) {
      return;
    }
  }
  if (arrays.unc == nullptr) return;
  if (!write_uncertainty(frame, opts, grf, arrays.unc, &in, status)) return;
  if (status->verbose) std::printf("tesswarp_output: Results written to file(s).\n");
}
