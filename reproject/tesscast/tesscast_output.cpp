// tesscast's projected image: the input's header made grid-aligned, the
// GRF's world coordinates shifted to the frame box, and the marks.
#include <fitsio.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "reproject/tesscast/tesscast.h"
#include "support/common/fits_file.h"
#include "support/geometry/header_copy.h"
#include "support/module/module_naming.h"
#include "support/module/run_frame_codes.h"
#include "support/output/fits_output.h"

namespace {

// Keywords tesscast appends itself: a copied card of the same name would
// leave two of them.
const char* const kOwnAppended[] = {"REFINED", "TWRPOFFX", "TWRPOFFY"};

bool fail(ModuleStatus* s, const char* message, const std::string& name, int code) {
  std::printf(message, name.c_str());
  s->code = module_code(kTcFnOutput, code);
  return false;
}

// The local time in the asctime form without its newline.
std::string date_text() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return "UNKNOWN DATE & TIME.";
  char text[64];
  std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
  return text;
}

// The grid's axis type without a "-SIP" ending.
std::string plain_ctype(const char* ctype) {
  std::string t = ctype;
  const std::size_t at = t.find("-SIP");
  if (at != std::string::npos) t.erase(at);
  return t;
}

struct Writer {
  fitsfile* f;
  int status = 0;
  void update_int(const char* key, int v, const char* comment) {
    fits_update_key(f, TINT, key, &v, comment, &status);
  }
  void update_double(const char* key, double v, const char* comment) {
    fits_update_key(f, TDOUBLE, key, &v, comment, &status);
  }
  void update_text(const char* key, const std::string& v, const char* comment) {
    fits_update_key(f, TSTRING, key, const_cast<char*>(v.c_str()), comment, &status);
  }
  void append_int(const char* key, int v, const char* comment) {
    fits_write_key(f, TINT, key, &v, comment, &status);
  }
};

// The keywords in their order. CRVAL, CROTA2 and CDELT keep double
// precision (single precision would move the frame by up to 0.05" near RA
// 360); CRPIX is the GRF's in single precision less the offset, as the
// regridded frames carry it.
int write_keywords(fitsfile* out, const TesscastOptions* o, const WorldCoor* grf) {
  Writer w{out};
  char text[FLEN_COMMENT];
  std::snprintf(text, sizeof text, "TESSCAST Module Version %2.1f image created",
                kTesscastVersion);
  fits_write_comment(out, text, &w.status);
  fits_write_comment(out, date_text().c_str(), &w.status);
  const TwinGrid& g = o->grid;
  w.update_int("NAXIS1", g.image_x, " Axis Length");
  w.update_int("NAXIS2", g.image_y, " Axis Length");
  w.update_int("BITPIX", -32, "Bits per pixel- floating point");
  w.update_double("CRVAL1", grf->xref, "[deg] RA at CRPIX1,CRPIX2");
  w.update_double("CRVAL2", grf->yref, "[deg] DEC at CRPIX1,CRPIX2");
  w.update_text("CTYPE1", plain_ctype(grf->ctype[0]), "RA projection type");
  w.update_text("CTYPE2", plain_ctype(grf->ctype[1]), "DEC projection type");
  w.update_double("CROTA2", grf->rot, "[deg] Orientation of axis 2 (W of N, +=CW)");
  w.update_double("CDELT1", grf->xinc, "[deg/pix] Scale for axis 1");
  w.update_double("CDELT2", grf->yinc, "[deg/pix] Scale for axis 2");
  w.update_double("CRPIX1", static_cast<float>(grf->xrefpix) - g.offset_x,
                  "Reference pixel along axis 1");
  w.update_double("CRPIX2", static_cast<float>(grf->yrefpix) - g.offset_y,
                  "Reference pixel along axis 2");
  w.append_int("REFINED", o->redefine_pointing, "redefine_pointing applied. 1 is yes");
  if (o->ra_given) w.update_double("REST_RA", o->ra_rest, "Moving object RA in n-th frame");
  if (o->dec_given) w.update_double("REST_DEC", o->dec_rest, "Moving object DEC in n-th frame");
  w.append_int("TWRPOFFX", static_cast<int>(g.offset_x), "X offset relative to GRF");
  w.append_int("TWRPOFFY", static_cast<int>(g.offset_y), "Y offset relative to GRF");
  return w.status;
}

bool write_file(const std::string& name, fitsfile* in, const TesscastOptions* o,
                const WorldCoor* grf, const std::vector<double>& image, ModuleStatus* s) {
  skyweave::FitsOutput out;
  std::string reason;
  int st = 0;
  long axes[2] = {o->grid.image_x, o->grid.image_y};
  if (!out.create(name, &reason) || fits_create_img(out.get(), FLOAT_IMG, 2, axes, &st) != 0) {
    return fail(s, "Output: Error in creating %s\n", name, kTcMsgFopen);
  }
  if (copy_header_filtered(in, out.get(), kOwnAppended, 3) != 0) {
    return fail(s, "Output: Error in copying header %s\n", name, kTcMsgBadHeader);
  }
  delete_keywords(out.get(), &st);
  if (write_keywords(out.get(), o, grf) != 0) {
    return fail(s, "Output: Error in writing keyword for  %s\n", name, kTcMsgKeywordWrite);
  }
  errno = 0;
  fits_write_img(out.get(), TDOUBLE, 1, static_cast<LONGLONG>(image.size()),
                 const_cast<double*>(image.data()), &st);
  if (st != 0 || !out.commit(&reason)) {
    return fail(s, "Output: Error in writing data for  %s\n", name,
                frame_module_write_data(FrameModule::kTesscast));
  }
  return true;
}

}  // namespace

std::string tesscast_output_name(const TesscastOptions* o, const char* input) {
  return module_fits_create_name(module_output_name(o->prefix, "_", module_base_name(input)));
}

void tesscast_output(TwinFrame* frame, const TesscastOptions* o, ModuleStatus* s,
                     const WorldCoor* grf, const std::vector<double>& image) {
  if (module_inherits_failure(s)) return;
  const std::string bang = tesscast_output_name(o, frame->input);
  std::snprintf(frame->output, kTwinName, "%s", bang.c_str());
  if (s->verbose) std::printf("in file[%s]\noutfile[%s]\n", frame->input, frame->output);
  skyweave::FitsFile in;
  int st = 0;
  if (fits_open_file(in.out(), frame->input, READONLY, &st) != 0) {
    fail(s, "Output: Error in opening %s\n", frame->input, kTcMsgFopen);
    return;
  }
  if (!write_file(bang.substr(1), in.get(), o, grf, image, s)) return;
  if (s->verbose) std::printf("tesscast_output: Results written to file(s).\n");
}
