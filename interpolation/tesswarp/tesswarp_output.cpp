// The regridded frame's files: interpolated image, coverage, bad coverage
// and uncertainty image.
#include <cstdio>
#include <string>

#include "interpolation/tesswarp/tesswarp_header.h"
#include "interpolation/tesswarp/tesswarp_steps.h"
#include "support/common/fits_file.h"
#include "support/module/module_naming.h"

namespace {

constexpr int code(int message) { return module_code(kTwFnOutput, message); }

void set_name(char* field, const std::string& name) {
  std::snprintf(field, kTesswarpName, "%s", name.c_str());
}

void build_names(TesswarpFrameNames* fr, const TesswarpOptions* o) {
  const std::string base = module_base_name(fr->image);
  set_name(fr->out_image, module_output_name(o->out_prefix, "_", base));
  fr->out_covg[0] = fr->out_bad_covg[0] = '\0';
  if (module_has_extension(base)) {
    const std::string root = std::string(o->out_prefix) + "_" + module_root_name(base) + "_";
    if (o->covg_suffix[0] != '\0') set_name(fr->out_covg, root + o->covg_suffix + ".fits");
    if (o->interp_method >= 3 && o->bad_covg_suffix[0] != '\0') {
      set_name(fr->out_bad_covg, root + o->bad_covg_suffix + ".fits");
    }
  }
  const std::string unc_base = module_base_name(fr->unc[0] != '\0' ? fr->unc : fr->image);
  set_name(fr->out_unc, module_output_name(o->out_prefix, "_unc_", unc_base));
}

void delete_if_present(fitsfile* out, const char* key) {
  int s = 0;
  fits_delete_key(out, key, &s);
}

void delete_sip(fitsfile* out, const char* prefix) {
  const std::string order_key = std::string(prefix) + "_ORDER";
  int order = 0, s = 0;
  if (fits_read_key(out, TINT, order_key.c_str(), &order, nullptr, &s) != 0) return;
  delete_if_present(out, order_key.c_str());
  for (int i = 0; i <= order; ++i) {
    for (int j = 0; j <= order; ++j) {
      const std::string key = std::string(prefix) + "_" + std::to_string(i) + "_" +
                              std::to_string(j);
      delete_if_present(out, key.c_str());
    }
  }
}

// One output file: created as a BITPIX -32 image of the sub-image's size,
// the header of `header_from`, the keywords of `kind`, the data.
bool write_file(const char* name, fitsfile* header_from, TwOutputKind kind,
                const TesswarpOptions* o, const WorldCoor* grf, const double* data,
                const char* copy_message, ModuleStatus* s) {
  int fits_status = 0;
  skyweave::FitsFile out;
  long axes[2] = {o->image_x, o->image_y};
  if (fits_create_file(out.out(), module_fits_create_name(name).c_str(), &fits_status) != 0 ||
      fits_create_img(out.get(), FLOAT_IMG, 2, axes, &fits_status) != 0) {
    std::printf("Output: Error in creating %s\n", name);
    s->code = code(kTwMsgFopen);
    return false;
  }
  if (tw_copy_header(header_from, out.get()) != 0) {
    std::printf(copy_message, name);
    s->code = code(kTwMsgBadHeader);
    return false;
  }
  delete_keywords(out.get(), &fits_status);
  if (tw_write_keywords(out.get(), kind, o, grf) != 0) {
    std::printf("Output: Error in writing keyword for  %s\n", name);
    s->code = code(kTwMsgKeywordWrite);
    return false;
  }
  const LONGLONG n = static_cast<LONGLONG>(o->image_x) * o->image_y;
  if (fits_write_img(out.get(), TDOUBLE, 1, n, const_cast<double*>(data), &fits_status) != 0 ||
      out.close() != 0) {
    std::printf("Output: Error in writing data for  %s\n", name);
    s->code = code(kTwMsgKeywordWrite);
    return false;
  }
  return true;
}

bool open_input(const char* path, const char* message, skyweave::FitsFile* f, ModuleStatus* s) {
  int fits_status = 0;
  if (fits_open_file(f->out(), path, READONLY, &fits_status) == 0) return true;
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
  skyweave::FitsFile unc_file;
  fitsfile* from = frame_file->get();
  if (fr->unc[0] != '\0') {
    if (!open_input(fr->unc, "Error in openeing %s\n", &unc_file, s)) return false;
    from = unc_file.get();
  }
  return write_file(fr->out_unc, from, TwOutputKind::kUncertainty, o, grf, data,
                    "Error in copying hdr for %s\n", s);
}

}  // namespace

int delete_keywords(fitsfile* out, int* status) {
  static const char* const kMatrix[] = {"CD1_1", "CD1_2", "CD2_1", "CD2_2", "PC1_1",
                                        "PC1_2", "PC2_1", "PC2_2", "PC001001", "PC001002",
                                        "PC002001", "PC002002", "CROTA1", "A_DMAX", "B_DMAX"};
  for (const char* key : kMatrix) delete_if_present(out, key);
  for (const char* prefix : {"A", "B", "AP", "BP"}) delete_sip(out, prefix);
  *status = 0;
  return 0;
}

void tesswarp_output(TesswarpFrameNames* frame, const TesswarpOptions* opts, ModuleStatus* status,
                     const WorldCoor* grf, const TesswarpOutArrays& arrays) {
  if (module_inherits_failure(status)) return;
  build_names(frame, opts);
  if (status->verbose) {
    std::printf("in file[%s]\n", frame->image);
    std::printf("outfile[%s]\n", frame->out_image);
  }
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
