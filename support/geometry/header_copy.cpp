// The filtered header copy and the removal of a frame's own matrix and SIP
// cards.
#include "support/geometry/header_copy.h"

#include <cstring>
#include <string>

#include "support/output/fits_keywords.h"

namespace {

// Matches the whole keyword name, case included: an entry "CRVAL" does not catch a CRVAL1 card, so
// numbered keywords must be listed one by one.
bool is_own(const char* card, const char* const* own, std::size_t n_own) {
  char name[FLEN_KEYWORD];
  int len = 0, s = 0;
  skyweave::card_key_name(card, name, &len, &s);
  for (std::size_t i = 0; i < n_own; ++i) {
    if (std::strcmp(name, own[i]) == 0) return true;
  }
  return false;
}

// The class test comes first, so structural and scaling cards are dropped even when `own` is
// empty. Cards of other classes, the world-coordinate ones among them, pass unless `own` names
// them.
bool skip_card(char* card, const char* const* own, std::size_t n_own) {
  switch (fits_get_keyclass(card)) {
    case TYP_STRUC_KEY:
    case TYP_CMPRS_KEY:
    case TYP_SCAL_KEY:
    case TYP_NULL_KEY:
    case TYP_CKSUM_KEY:
      return true;
    default:
      return is_own(card, own, n_own);
  }
}

// Uses a status of its own, starting at 0. CFITSIO calls do nothing when handed a non-zero status,
// so sharing one would let the first missing keyword block the deletions after it.
void delete_if_present(fitsfile* out, const char* key) {
  int s = 0;
  fits_delete_key(out, key, &s);
}

// The order must be read before its card is deleted, since it bounds the loops. With A_ORDER = 2
// the nine names A_0_0 to A_2_2 are tried, and absent ones are passed over. Without a readable
// order card the coefficients stay in the header.
void delete_sip(fitsfile* out, const char* prefix) {
  const std::string order_key = std::string(prefix) + "_ORDER";
  int order = 0, s = 0;
  if (fits_read_key(out, TINT, order_key.c_str(), &order, nullptr, &s) != 0) return;
  delete_if_present(out, order_key.c_str());
  for (int i = 0; i <= order; ++i) {
    for (int j = 0; j <= order; ++j) {
      const std::string key =
          std::string(prefix) + "_" + std::to_string(i) + "_" + std::to_string(j);
      delete_if_present(out, key.c_str());
    }
  }
}

}  // namespace

int copy_header_filtered(fitsfile* in, fitsfile* out, const char* const* own, std::size_t n_own) {
  int status = 0, nkeys = 0, more = 0;
  if (fits_get_hdrspace(in, &nkeys, &more, &status) != 0) return status;
  // CFITSIO numbers header records from 1, and the count leaves out the END card.
  for (int k = 1; k <= nkeys; ++k) {
    char card[FLEN_CARD];
    if (fits_read_record(in, k, card, &status) != 0) return status;
    if (skip_card(card, own, n_own)) continue;
    if (fits_write_record(out, card, &status) != 0) return status;
  }
  return status;
}

int delete_keywords(fitsfile* out, int* status) {
  static const char* const kMatrix[] = {"CD1_1",    "CD1_2",    "CD2_1",  "CD2_2",    "PC1_1",
                                        "PC1_2",    "PC2_1",    "PC2_2",  "PC001001", "PC001002",
                                        "PC002001", "PC002002", "CROTA1", "A_DMAX",   "B_DMAX"};
  for (const char* key : kMatrix) delete_if_present(out, key);
  for (const char* prefix : {"A", "B", "AP", "BP"}) delete_sip(out, prefix);
  *status = 0;
  return 0;
}
