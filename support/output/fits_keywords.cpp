/*
 * Forwards keyword, card and pixel operations to CFITSIO, choosing the type code that matches each
 * C++ argument. The writer's methods share one file pointer and one status, so the first failure
 * stays in the status and stops the later writes.
 */
#include "support/output/fits_keywords.h"

namespace skyweave {

void FitsKeywords::update_int(const char* key, int value, const char* comment) {
  // CFITSIO reads the value through an untyped pointer, so TINT must match the int it points to.
  fits_update_key(f_, TINT, key, &value, comment, &status_);
}

void FitsKeywords::update_double(const char* key, double value, const char* comment) {
  fits_update_key(f_, TDOUBLE, key, &value, comment, &status_);
}

void FitsKeywords::update_text(const char* key, const std::string& value, const char* comment) {
  fits_update_key_str(f_, key, value.c_str(), comment, &status_);
}

void FitsKeywords::append_int(const char* key, int value, const char* comment) {
  fits_write_key(f_, TINT, key, &value, comment, &status_);
}

void FitsKeywords::append_float(const char* key, float value, const char* comment) {
  fits_write_key(f_, TFLOAT, key, &value, comment, &status_);
}

void FitsKeywords::comment(const char* text) { fits_write_comment(f_, text, &status_); }

bool FitsKeywords::has(const char* key) const {
  char card[FLEN_CARD];
  // A separate status lets the lookup work after an earlier write has failed, and keeps a missing
  // card from stopping later writes.
  int s = 0;
  return fits_read_card(f_, key, card, &s) == 0;
}

int write_fits_pixels(fitsfile* f, int datatype, LONGLONG first, LONGLONG count, const void* pixels,
                      int* status) {
  return fits_write_img(f, datatype, first, count, const_cast<void*>(pixels), status);
}

int card_key_name(const char* card, char* name, int* length, int* status) {
  return fits_get_keyname(const_cast<char*>(card), name, length, status);
}

}  // namespace skyweave
