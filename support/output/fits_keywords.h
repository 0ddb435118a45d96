// Writing the keywords, cards and pixels of an open FITS file with the
// inherited status: each call made with a non-zero status does nothing, so a
// run of writes checks the status once at its end. CFITSIO takes plain
// pointers for values it only reads; the const forms here cast once, so the
// callers pass their const strings and pixels as they are.
#pragma once

#include <fitsio.h>

#include <string>

namespace skyweave {

// FitsKeywords: the keyword writer of one open file and its status.
//
//   FitsKeywords w(out);
//   w.update_int("NAXIS1", nx, " Axis Length");
//   w.append_int("TWRPOFFX", dx, "X offset relative to GRF");
//   if (w.status() != 0) ...
class FitsKeywords {
 public:
  explicit FitsKeywords(fitsfile* f, int status = 0) : f_(f), status_(status) {}

  fitsfile* file() const { return f_; }
  int status() const { return status_; }
  // For the other CFITSIO calls of the same run of writes.
  int* status_pointer() { return &status_; }

  // update_*: the keyword's value and comment, replacing a card of that
  // name or appending one.
  void update_int(const char* key, int value, const char* comment);
  void update_double(const char* key, double value, const char* comment);
  void update_text(const char* key, const std::string& value, const char* comment);
  // append_*: a new card at the end of the header, whatever is there.
  void append_int(const char* key, int value, const char* comment);
  void append_float(const char* key, float value, const char* comment);
  void comment(const char* text);

  // has: the header holds a card of this name (the status is not touched).
  bool has(const char* key) const;

 private:
  fitsfile* f_;
  int status_;
};

// write_fits_pixels: fits_write_img over pixels the caller keeps const.
int write_fits_pixels(fitsfile* f, int datatype, LONGLONG first, LONGLONG count, const void* pixels,
                      int* status);

// card_key_name: fits_get_keyname over a const card.
int card_key_name(const char* card, char* name, int* length, int* status);

}  // namespace skyweave
