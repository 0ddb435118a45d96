// Writing the grid a module used as a GRF table of keyword lines.
#include "support/geometry/grf_out.h"
#include "support/common/local_date.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "support/output/output_stream.h"

namespace {

// The attribute lets the compiler check the arguments against the format, which is the second
// parameter, with the values starting at the third.
void append(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));

void append(std::string* text, const char* format, ...) {
  // Holds one formatted line of up to 511 characters.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  *text += line;
}

}  // namespace

// The text ends in its own newline, so grf_out_text adds none after the date.
std::string grf_date_time_text() {
  return skyweave::local_date_text("UNKNOWN DATE & TIME.") + "\n";
}

// Mixes two sources: CRPIX, NAXIS and CDELT come from the grid in use, the rest from the table's
// keywords. The defaulted CTYPE values live in a copy, while the given flags are read from kw.
std::string grf_out_text(const GrfKeywords& kw, const GrfGrid& grid, const GrfOutLayout& layout) {
  GrfKeywords typed = kw;
  grf_default_ctypes(&typed);
  std::string t;
  append(&t, "\\char comment = Output from %s\n", layout.writer);
  t += "\\char Date-Time = " + grf_date_time_text();
  if (layout.quote_projtype) {
    append(&t, "\\char PROJTYPE = '%s'\n", kw.projtype.c_str());
  } else {
    append(&t, "\\char PROJTYPE = %s\n", kw.projtype.c_str());
  }
  append(&t, "\\real  CRVAL1 = %f\n", kw.crval1);
  append(&t, "\\real  CRVAL2 = %f\n", kw.crval2);
  append(&t, "\\real  CRPIX1 = %f\n", grid.crpix[0]);
  append(&t, "\\real  CRPIX2 = %f\n", grid.crpix[1]);
  append(&t, "\\real  CROTA2 = %f\n", kw.crota2);
  append(&t, "\\int   NAXIS1 = %d\n", grid.naxis[0]);
  append(&t, "\\int   NAXIS2 = %d\n", grid.naxis[1]);
  // Increments in degrees are small, so nine decimals are written: one arcsecond comes out as
  // 0.000277778, where %f would leave 0.000278.
  append(&t, "\\real  CDELT1 = %12.9f\n", grid.cdelt[0]);
  append(&t, "\\real  CDELT2 = %12.9f\n", grid.cdelt[1]);
  // A CTYPE the table lacked is written only under ctype_always, and then with its default, such
  // as RA--TAN.
  if (kw.ctype1_given || layout.ctype_always) {
    append(&t, "\\char CTYPE1 = \"%s\"\n", typed.ctype1.c_str());
  }
  if (kw.ctype2_given || layout.ctype_always) {
    append(&t, "\\char CTYPE2 = \"%s\"\n", typed.ctype2.c_str());
  }
  // 2000 is also the default in GrfKeywords, so grf_read_keywords gets the same equinox back
  // without the line.
  if (kw.equinox != 2000) append(&t, "\\int  EQUINOX = %d\n", kw.equinox);
  if (layout.slit_lines) {
    append(&t, "\\real RA_SLT = %f\n", kw.ra_slt);
    append(&t, "\\real DEC_SLT = %f\n", kw.dec_slt);
    append(&t, "\\real ROT_SLT = %f\n", kw.rot_slt);
  }
  return t;
}

bool grf_write_out(const char* path, const GrfKeywords& kw, const GrfGrid& grid,
                   const GrfOutLayout& layout, ModuleStatus* status) {
  // The whole text is made before the output is opened, so only opening and committing remain to
  // fail.
  const std::string text = grf_out_text(kw, grid, layout);
  skyweave::OutputStream out;
  std::string reason;
  if (out.open(path, &reason)) {
    std::fwrite(text.data(), 1, text.size(), out.get());
    if (out.commit(&reason)) return true;
  }
  // Reached when either the open or the commit fails. Both give the same message and code, and the
  // reason on the next line tells them apart.
  std::printf(" read_grf_output table error: open ofile = %s\n", path);
  std::printf("%s\n", reason.c_str());
  status->code = module_code(kGrfFunction, kGrfMsgFopenFailed);
  return false;
}
