// tesscarve's frame file: the large image's header made the frame's (or a
// template's own cards), the table's keywords, the row's cells and the
// frame's pixels. Real keywords and cells are written at double precision
// from the values the table gave, so the header describes the WCS the
// frame was cut with.
#include <fitsio.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "reproject/tesscarve/tesscarve.h"
#include "support/common/fits_file.h"
#include "support/common/local_date.h"
#include "support/geometry/header_copy.h"
#include "support/module/module_naming.h"
#include "support/module/run_frame_codes.h"
#include "support/output/fits_keywords.h"
#include "support/output/fits_output.h"

namespace {

// Gives each failing step one line to return: prints the message, stores the output function's
// code and hands back false. The message serves as the printf format itself, so it must hold
// exactly one %s, which takes the name.
bool fail(ModuleStatus* s, const char* message, const std::string& name, int code) {
  std::printf(message, name.c_str());
  s->code = module_code(kTcvFnOutput, code);
  return false;
}

// A standard FITS keyword has at most eight characters, while a table name may be longer:
// crval1_err becomes crval1_e. Names that agree in their first eight characters share one card,
// and the later one written stays. Shorter names come back whole.
std::string key_name(const std::string& name) { return name.substr(0, 8); }

// Replaces the card if the key is there and appends it otherwise, so where a value has two sources
// the order of the calls decides which one stands. Cfitsio returns at once when the status is
// already nonzero; callers can therefore chain several updates and test the status once at the
// end.
void update_text(fitsfile* f, const std::string& key, const std::string& v, const char* comment,
                 int* st) {
  fits_update_key_str(f, key.c_str(), v.c_str(), comment, st);
}

// The empty comment takes the place of the one on an existing card. That is why pointing_comments
// has to run after the cells are written.
void update_double(fitsfile* f, const std::string& key, double v, int* st) {
  fits_update_key(f, TDOUBLE, key.c_str(), &v, "", st);
}

// Cfitsio reads the value through a pointer whose type must match the code, here an int for TINT;
// taking v by value gives constants such as -32 an address.
void update_int(fitsfile* f, const std::string& key, int v, const char* comment, int* st) {
  fits_update_key(f, TINT, key.c_str(), &v, comment, st);
}

// The large image's cards less those that would describe the frame wrongly
// (its own matrix, rotation, SIP and scaling), as a two-axis float image.
bool image_header(fitsfile* in, fitsfile* out, const std::string& name, ModuleStatus* s) {
  if (copy_header_filtered(in, out, nullptr, 0) != 0) {
    return fail(s, "Output: Error in copying header %s\n", name, kTcvMsgBadHeader);
  }
  int st = 0;
  // Runs on the copied cards, before any of the table's are written, so the table's own SIP terms
  // cannot be caught by the removal.
  delete_keywords(out, &st);
  // A table may give its geometry as a CD matrix with no cdelt or crota2 columns; the large
  // image's scale and rotation would then stand beside it. A row that has these columns writes
  // them again in row_cells.
  for (const char* key : {"CDELT1", "CDELT2", "CROTA2"}) {
    // An absent key leaves a nonzero status, with which the next deletion would do nothing.
    // Absence is no failure here, so each key starts from zero.
    st = 0;
    fits_delete_key(out, key, &st);
  }
  return true;
}

// With no large image to copy from, the cards made by fits_create_img are the base. SIMPLE, BITPIX
// and NAXIS are there already, so just their comments change. The third axis of length 1 matches
// the three axes write_file creates in this mode.
bool template_header(fitsfile* out, const TesscarveOptions* o, const std::string& name,
                     ModuleStatus* s) {
  int st = 0;
  fits_modify_comment(out, "SIMPLE", "Fits standard", &st);
  fits_modify_comment(out, "BITPIX", "Bits per pixel- floating point", &st);
  fits_modify_comment(out, "NAXIS", "Number of axes", &st);
  update_int(out, "NAXIS1", o->image_x, " Axis Length", &st);
  update_int(out, "NAXIS2", o->image_y, " Axis Length", &st);
  update_int(out, "NAXIS3", 1, " Axis Length", &st);
  update_text(out, "TELESCOP", "ORLIX", "ORLIX spacecraft", &st);
  if (st != 0)
    return fail(s, "Output: Error in writing keyword for  %s\n", name, kTcvMsgKeywordWrite);
  return true;
}

// Types r and i are parsed from the text, where text without a number gives 0. Any other type is
// written as text unless the name is comment or history in either case. Those two append a card
// each time, so several comment lines in the table all survive, while a repeated ordinary keyword
// replaces its earlier value.
void write_table_keyword(fitsfile* out, const TesscarveKeyword& k, int* st) {
  const std::string key = key_name(k.name);
  if (k.type == 'r') {
    update_double(out, key, std::strtod(k.value.c_str(), nullptr), st);
  } else if (k.type == 'i') {
    update_int(out, key, std::atoi(k.value.c_str()), "", st);
  } else if (strcasecmp(k.name.c_str(), "comment") == 0) {
    fits_write_comment(out, k.value.c_str(), st);
  } else if (strcasecmp(k.name.c_str(), "history") == 0) {
    fits_write_history(out, k.value.c_str(), st);
  } else {
    update_text(out, key, k.value, "", st);
  }
}

// Writes the keywords in table order and stops at the first that fails. The index just numbers the
// verbose lines.
bool table_keywords(fitsfile* out, const TesscarveKeywords* keys, const std::string& name,
                    int verbose, ModuleStatus* s) {
  int st = 0, index = 0;
  for (const TesscarveKeyword& k : *keys) {
    if (verbose) {
      std::printf(" key # i %d name type %s %c val %s\n", index, k.name.c_str(), k.type,
                  k.value.c_str());
    }
    ++index;
    write_table_keyword(out, k, &st);
    if (st != 0) {
      // Printed here and not through fail(), which has room for one name: this message gives both
      // the keyword and the file.
      std::printf("Output: Error in writing table keyword [%s] for %s\n", k.name.c_str(),
                  name.c_str());
      s->code = module_code(kTcvFnOutput, kTcvMsgKeywordWrite);
      return false;
    }
  }
  return true;
}

// Writes one card per column from the cell at this row. The row is zero-based and must be below
// the cell count of every column, as the index is not checked. Cards are written in column order,
// so of two columns with the same key the later gives the value.
bool row_cells(fitsfile* out, int row, const TesscarveColumnList* columns, const std::string& name,
               int verbose, ModuleStatus* s) {
  for (const TesscarveColumn& c : *columns) {
    const TesscarveCell& cell = c.cells[static_cast<std::size_t>(row)];
    const std::string key = key_name(c.name);
    int st = 0;
    if (c.type == 'r' || c.type == 'd') {
      update_double(out, key, cell.number, &st);
    } else if (c.type == 'i') {
      // Numbers are held as doubles, so the cast drops any fraction: 2.9 would be written as 2.
      update_int(out, key, static_cast<int>(cell.number), "", &st);
    } else if (c.type == 'c') {
      update_text(out, key, cell.text, "", &st);
    } else {
      // A column of another type gets no card and no verbose line, and is not an error.
      continue;
    }
    if (verbose)
      std::printf("i %d name type %s %c val %s\n", row, c.name.c_str(), c.type, cell.text.c_str());
    if (st != 0) {
      return fail(s, "Output: Error in writing table keyword for %s\n", name, kTcvMsgKeywordWrite);
    }
  }
  return true;
}

bool pointing_comments(fitsfile* out, const std::string& name, ModuleStatus* s) {
  static const char* const kComments[][2] = {
      {"CRVAL1", "[deg] RA at CRPIX1,CRPIX2"},
      {"CRVAL2", "[deg] DEC at CRPIX1,CRPIX2"},
      {"CROTA2", "[deg] Orientation of axis 2 (W of N, +=CW)"},
      {"CDELT1", "[deg/pix] Scale for axis 1"},
      {"CDELT2", "[deg/pix] Scale for axis 2"},
      {"CRPIX1", "Reference pixel along axis 1"},
      {"CRPIX2", "Reference pixel along axis 2"},
  };
  // A missing key is accepted, since a table with a CD matrix has no CDELT1, CDELT2 or CROTA2 to
  // comment. The status is local to the loop so that one absent key does not stop the rest.
  for (const auto& kc : kComments) {
    int st = 0;
    fits_modify_comment(out, kc[0], kc[1], &st);
    if (st != 0 && st != KEY_NO_EXIST) {
      return fail(s, "Output: Error in writing pointing keyword for  %s\n", name,
                  kTcvMsgKeywordWrite);
    }
  }
  return true;
}

// Steps 5 to 11 of the header: comments, table keywords, size, cells and
// the axis types.
bool frame_keywords(fitsfile* out, int row, const TesscarveOptions* o,
                    const TesscarveKeywords* keys, const TesscarveColumnList* columns,
                    const WorldCoor* wcs, const std::string& name, ModuleStatus* s) {
  // The frame's WCS supplies the axis types unless the table has SIP; then the -SIP ending is
  // needed for readers to apply the distortion terms.
  const std::string ctype1 = o->sip ? "RA---TAN-SIP" : wcs->ctype[0];
  const std::string ctype2 = o->sip ? "DEC--TAN-SIP" : wcs->ctype[1];
  int st = 0;
  char text[FLEN_COMMENT];
  std::snprintf(text, sizeof text, "TESSCARVE Module Version %2.1f image created",
                kTesscarveVersion);
  fits_write_comment(out, text, &st);
  fits_write_comment(out, skyweave::local_date_text("UNKNOWN DATE & TIME.").c_str(), &st);
  if (!table_keywords(out, keys, name, s->verbose, s)) return false;
  // Set after the table keywords, so a keyword named NAXIS1 or BITPIX cannot leave the header at
  // odds with the pixels to come. -32 is the FITS code for 32-bit floats, the same as FLOAT_IMG in
  // write_file.
  update_int(out, "NAXIS1", o->image_x, " Axis Length", &st);
  update_int(out, "NAXIS2", o->image_y, " Axis Length", &st);
  update_int(out, "BITPIX", -32, "Bits per pixel- floating point", &st);
  if (st != 0)
    return fail(s, "Output: Error in writing keyword for  %s\n", name, kTcvMsgKeywordWrite);
  if (!row_cells(out, row, columns, name, s->verbose, s)) return false;
  // Written after the cells, so neither the large image's axis types nor a ctype column can
  // replace the ones the frame was cut with.
  update_text(out, "CTYPE1", ctype1,
              o->sip ? " RA projection type with distortion" : "RA projection type", &st);
  update_text(out, "CTYPE2", ctype2,
              o->sip ? " DEC projection type with distortion" : "DEC projection type", &st);
  if (st != 0)
    return fail(s, "Output: Error in writing keyword for  %s\n", name, kTcvMsgKeywordWrite);
  return pointing_comments(out, name, s);
}

// Creates the file, completes its header, writes the pixels and then commits. Any earlier failure
// returns before the commit. The input file is used in image mode alone, and may be unopened in
// template mode.
bool write_file(const std::string& name, fitsfile* in, int row, const TesscarveOptions* o,
                const TesscarveKeywords* keys, const TesscarveColumnList* columns,
                const WorldCoor* wcs, const std::vector<double>& frame, ModuleStatus* s) {
  skyweave::FitsOutput out;
  std::string reason;
  int st = 0;
  long axes[3] = {o->image_x, o->image_y, 1};
  // In image mode the third entry of axes is ignored: a 40 by 30 frame is 40x30 there and 40x30x1
  // in template mode.
  const int naxis = o->image_mode ? 2 : 3;
  if (!out.create(name, &reason) || fits_create_img(out.get(), FLOAT_IMG, naxis, axes, &st) != 0) {
    return fail(s, "Output: Error in creating %s\n", name, kTcvMsgFopen);
  }
  const bool header_ok =
      o->image_mode ? image_header(in, out.get(), name, s) : template_header(out.get(), o, name, s);
  if (!header_ok || !frame_keywords(out.get(), row, o, keys, columns, wcs, name, s)) {
    return false;
  }
  errno = 0;
  // Pixels go in as doubles and cfitsio converts them to the file's floats. Counting starts at 1,
  // and the frame must hold image_x times image_y values to fill the image.
  skyweave::write_fits_pixels(out.get(), TDOUBLE, 1, static_cast<LONGLONG>(frame.size()),
                              frame.data(), &st);
  // The commit is tried just when the pixels went in without error; both failures give the same
  // code.
  if (st != 0 || !out.commit(&reason)) {
    return fail(s, "Output: Error in writing data for  %s\n", name,
                frame_module_write_data(FrameModule::kTesscarve));
  }
  return true;
}

}  // namespace

// For the prefix split_0000 and the input big.fits the file is split_0000_big.fits, or
// split_0000.fits without an image. The returned name has one extra leading character, which
// tesscarve_output removes before creating the file.
std::string tesscarve_output_name(const TesscarveOptions* o, const TesscarveImage* image,
                                  const std::string& prefix) {
  if (!o->image_mode) return module_fits_create_name(prefix + ".fits");
  return module_fits_create_name(module_output_name(prefix, "_", module_base_name(image->input)));
}

// Writes the file of one row, or nothing if an earlier step has failed. The caller sees success or
// failure through the status alone.
void tesscarve_output(int row, TesscarveImage* image, const TesscarveOptions* o,
                      const TesscarveKeywords* keys, const TesscarveColumnList* columns,
                      ModuleStatus* s, const WorldCoor* wcs, const std::vector<double>& frame) {
  if (module_inherits_failure(s)) return;
  char suffix[32];
  // Pads the zero-based row to four digits: row 0 gives _0000 and row 12 gives _0012. From row
  // 10000 on the number simply gets wider, and 32 characters hold any int.
  std::snprintf(suffix, sizeof suffix, "_%4.4d", row);
  const std::string bang = tesscarve_output_name(o, image, std::string(o->prefix) + suffix);
  // The copy in the image record is cut to its slot if it is too long; the file itself is named
  // from the full string.
  std::snprintf(image->output, kTcvName, "%s", bang.c_str());
  if (s->verbose) std::printf("in file[%s]\noutfile[%s]\n", image->input, image->output);
  skyweave::FitsFile in;
  int st = 0;
  // The large image is opened again for every frame, this time for its header cards. Template mode
  // skips this, and template_header does not ask for the input.
  if (o->image_mode && skyweave::open_fits_input(in.out(), image->input, &st) != 0) {
    fail(s, "Output: Error in opening %s\n", image->input, kTcvMsgFopen);
    return;
  }
  if (!write_file(bang.substr(1), in.get(), row, o, keys, columns, wcs, frame, s)) return;
  if (s->verbose) std::printf("tesscarve_output: Results written to file(s).\n");
}
