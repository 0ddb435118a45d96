// The twins' output image writer.
#include "reproject/common/twin_output.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "support/common/local_date.h"
#include "support/geometry/header_copy.h"
#include "support/output/fits_keywords.h"
#include "support/output/fits_output.h"

namespace {

constexpr int kFnOutput = 0x1F;
constexpr int kMsgKeywordWrite = 0x07;
constexpr int kMsgFopen = 0x11;
constexpr int kMsgBadHeader = 0x15;

// The message serves as the printf format and must hold exactly one %s. The constant false result
// lets a caller report and return in one statement.
bool fail(ModuleStatus* s, const char* message, const std::string& name, int code) {
  std::printf(message, name.c_str());
  s->code = module_code(kFnOutput, code);
  return false;
}

// The grid's axis type without a "-SIP" ending.
std::string plain_ctype(const char* ctype) {
  // "RA---TAN-SIP" becomes "RA---TAN"; a type without the ending passes unchanged. The output
  // carries no SIP cards, so its axis type must not announce them.
  std::string t = ctype;
  const std::size_t at = t.find("-SIP");
  if (at != std::string::npos) t.erase(at);
  return t;
}

// The keywords in their order. CRVAL, CROTA2 and CDELT keep double
// precision (single precision would move the frame by up to 0.05" near RA
// 360); CRPIX is the GRF's in single precision less the offset, as the
// regridded frames carry it.
int write_keywords(fitsfile* out, const TwinOutputKind& kind, const TwinGrid& g,
                   const WorldCoor* grf, const TwinExtraKeywords& extra) {
  // No call is checked on its own: w keeps one CFITSIO status for the whole sequence, and that is
  // what is returned.
  skyweave::FitsKeywords w(out);
  w.comment(kind.version_comment);
  w.comment(skyweave::local_date_text("UNKNOWN DATE & TIME.").c_str());
  w.update_int("NAXIS1", g.image_x, " Axis Length");
  w.update_int("NAXIS2", g.image_y, " Axis Length");
  w.update_int("BITPIX", kind.bitpix, kind.bitpix_comment);
  w.update_double("CRVAL1", grf->xref, "[deg] RA at CRPIX1,CRPIX2");
  w.update_double("CRVAL2", grf->yref, "[deg] DEC at CRPIX1,CRPIX2");
  w.update_text("CTYPE1", plain_ctype(grf->ctype[0]), "RA projection type");
  w.update_text("CTYPE2", plain_ctype(grf->ctype[1]), "DEC projection type");
  w.update_double("CROTA2", grf->rot, "[deg] Orientation of axis 2 (W of N, +=CW)");
  w.update_double("CDELT1", grf->xinc, "[deg/pix] Scale for axis 1");
  w.update_double("CDELT2", grf->yinc, "[deg/pix] Scale for axis 2");
  // The cast rounds the GRF's value to single precision first; the subtraction then runs in
  // double. A reference pixel of 1000.5 with an offset of 200 is written as 800.5.
  w.update_double("CRPIX1", static_cast<float>(grf->xrefpix) - g.offset_x,
                  "Reference pixel along axis 1");
  w.update_double("CRPIX2", static_cast<float>(grf->yrefpix) - g.offset_y,
                  "Reference pixel along axis 2");
  // An empty function would throw if called, hence the first test. The callee gets w's own status,
  // so its errors count as keyword errors.
  if (extra && w.status() == 0) extra(out, w.status_pointer());
  // The offsets are whole numbers held in doubles, so the cast drops no fraction.
  w.append_int("TWRPOFFX", static_cast<int>(g.offset_x), "X offset relative to GRF");
  w.append_int("TWRPOFFY", static_cast<int>(g.offset_y), "Y offset relative to GRF");
  return w.status();
}

}  // namespace

bool twin_write_output(const std::string& name, fitsfile* in, const TwinOutputKind& kind,
                       const TwinGrid& grid, const WorldCoor* grf, const void* pixels,
                       long long count, const TwinExtraKeywords& extra, ModuleStatus* s) {
  skyweave::FitsOutput out;
  std::string reason;
  int st = 0;
  // The size comes from the frame box, so the geometry step must have succeeded for this frame,
  // and count must match image_x times image_y.
  long axes[2] = {grid.image_x, grid.image_y};
  if (!out.create(name, &reason) ||
      fits_create_img(out.get(), kind.image_type, 2, axes, &st) != 0) {
    return fail(s, "Output: Error in creating %s\n", name, kMsgFopen);
  }
  // The input's cards go in before write_keywords runs, so that the grid's values replace any
  // copied ones.
  if (copy_header_filtered(in, out.get(), kind.own_cards, kind.n_own_cards) != 0) {
    return fail(s, "Output: Error in copying header %s\n", name, kMsgBadHeader);
  }
  // st is not looked at again until after the pixel write.
  delete_keywords(out.get(), &st);
  if (write_keywords(out.get(), kind, grid, grf, extra) != 0) {
    return fail(s, "Output: Error in writing keyword for  %s\n", name, kMsgKeywordWrite);
  }
  errno = 0;
  // The pixels arrive untyped, so kind.pixel_datatype must describe the caller's array. CFITSIO
  // counts elements from 1.
  skyweave::write_fits_pixels(out.get(), kind.pixel_datatype, 1, static_cast<LONGLONG>(count),
                              pixels, &st);
  // The commit is tried only after a good write, so a partly written image never takes the
  // output's name.
  if (st != 0 || !out.commit(&reason)) {
    return fail(s, "Output: Error in writing data for  %s\n", name, kind.write_data_message);
  }
  return true;
}
