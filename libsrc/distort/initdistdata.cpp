// Readers of the SIP coefficients: from a header string, from an open FITS
// file through CFITSIO, and from the header string of a spectral frame.
// Every reader fills a zeroed working record and copies it out only when it
// succeeds, so the caller's record is untouched whenever the result is 0 or
// -1. An order outside 0..9 would address entries outside the 10 x 10
// tables and is rejected.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libsrc/distort/distort.h"
#include "support/header/header_strings.h"

fitsfile* ffp_FITS_In = nullptr;

namespace {

// One of the four tables of a record, with its keyword stem.
struct SipTable {
  const char* name;
  int* order;
  double (*coeff)[kSipMaxOrder + 1];
};

void sip_tables(DistCoeff* c, SipTable out[4]) {
  out[0] = {"A", &c->A_ORDER, c->A};
  out[1] = {"B", &c->B_ORDER, c->B};
  out[2] = {"AP", &c->AP_ORDER, c->AP};
  out[3] = {"BP", &c->BP_ORDER, c->BP};
}

void print_missing(const char* keyword) { std::printf("Error reading keyword [%s]\n", keyword); }

// The number an order card holds, when it holds one: the text after "="
// and its blanks (and an opening quote), read as a decimal number.
bool card_order(const char* card, std::size_t length, double* order) {
  const char* eq = static_cast<const char*>(std::memchr(card, '=', length));
  if (eq == nullptr) return false;
  std::string value(eq + 1, card + length);
  std::size_t at = value.find_first_not_of(' ');
  if (at == std::string::npos) return false;
  if (value[at] == '\'') ++at;
  char* end = nullptr;
  *order = std::strtod(value.c_str() + at, &end);
  return end != value.c_str() + at;
}

bool order_in_range(long order, const char* keyword) {
  if (order >= 0 && order <= kSipMaxOrder) return true;
  std::printf("Error in keyword [%s]: order %ld outside 0 to %d\n", keyword, order, kSipMaxOrder);
  return false;
}

// What CTYPE1 says about distortion.
enum class CtypeKind { kPlain, kSip, kOther };

// Header-string form: the value keeps its quotes. An eight-character type
// between the quotes is plain; otherwise characters 10 to 13 (the opening
// quote being character 1) must read "-SIP".
CtypeKind classify_quoted(const char* token) {
  if (token[0] == '\0') return CtypeKind::kOther;
  if (std::strcspn(token + 1, "'") == 8) return CtypeKind::kPlain;
  if (std::strlen(token) >= 13 && std::strncmp(token + 9, "-SIP", 4) == 0) {
    return CtypeKind::kSip;
  }
  return CtypeKind::kOther;
}

// CFITSIO form: the bare value, without quotes or trailing blanks.
CtypeKind classify_bare(const char* value) {
  const std::size_t n = std::strlen(value);
  if (n == 8) return CtypeKind::kPlain;
  if (n >= 12 && std::strncmp(value + 8, "-SIP", 4) == 0) return CtypeKind::kSip;
  return CtypeKind::kOther;
}

// Steps shared by the two header-string readers once CTYPE1 has qualified:
// the four tables, then the reference pixel.
int read_tables_and_crpix_from_header(const char* header, DistCoeff* coeff) {
  DistCoeff work{};
  SipTable tables[4];
  sip_tables(&work, tables);
  int order = 0;  // one working order shared by all four tables
  char key[32];
  for (const SipTable& t : tables) {
    std::snprintf(key, sizeof key, "%s_ORDER", t.name);
    if (parse_int(header, &order, key) != 0) print_missing(key);
    if (!order_in_range(order, key)) return -1;
    *t.order = order;
    for (int p = 0; p <= order; ++p) {
      for (int q = 0; q <= order - p; ++q) {
        std::snprintf(key, sizeof key, "%s_%d_%d", t.name, p, q);
        parse_double(header, &t.coeff[p][q], key);  // a missing term stays 0
      }
    }
  }
  if (parse_double(header, &work.crpix1, "CRPIX1") != 0) {
    std::printf("Error reading CRPIX1\n");
    return -1;
  }
  if (parse_double(header, &work.crpix2, "CRPIX2") != 0) return -1;
  *coeff = work;
  return 1;
}

// The four tables through CFITSIO with one shared status word. A failed
// order read leaves the status set, so CFITSIO skips the next read (that
// table's [0][0]); the status is cleared after every coefficient read.
int read_tables_from_file(fitsfile* f, DistCoeff* work, int* status) {
  SipTable tables[4];
  sip_tables(work, tables);
  int order = 0;
  char key[32];
  for (int k = 0; k < 4; ++k) {
    const SipTable& t = tables[k];
    std::snprintf(key, sizeof key, "%s_ORDER", t.name);
    long value = 0;  // TLONG: an int would be overrun
    ffgkyj(f, key, &value, nullptr, status);
    if (*status == 0) {
      if (!order_in_range(value, key)) return -1;
      order = static_cast<int>(value);
    } else if (k == 0 || k == 2) {
      print_missing(key);
    }
    *t.order = order;
    for (int p = 0; p <= order; ++p) {
      for (int q = 0; q <= order - p; ++q) {
        std::snprintf(key, sizeof key, "%s_%d_%d", t.name, p, q);
        double c = 0.0;
        ffgkyd(f, key, &c, nullptr, status);
        if (*status == 0) t.coeff[p][q] = c;
        *status = 0;
      }
    }
  }
  return 0;
}

}  // namespace

bool sip_order_cards_in_range(const char* fitsheader) {
  if (fitsheader == nullptr) return true;
  const char* keys[] = {"A_ORDER =", "B_ORDER =", "AP_ORDER=", "BP_ORDER="};
  const std::size_t length = std::strlen(fitsheader);
  for (std::size_t at = 0; at < length; at += kHeaderCardLength) {
    const char* card = fitsheader + at;
    const std::size_t card_length = std::min(kHeaderCardLength, length - at);
    for (const char* key : keys) {
      const std::size_t key_length = std::strlen(key);
      if (card_length < key_length || std::strncmp(card, key, key_length) != 0) continue;
      double order = 0.0;
      if (!card_order(card, card_length, &order)) continue;
      if (order > -1.0 && order < kSipMaxOrder + 1.0) continue;  // 0..9 once cut to int
      const long shown = order > 1e9      ? 1000000000L
                         : order < -1e9   ? -1000000000L
                         : order != order ? -1L
                                          : static_cast<long>(order);
      std::string name(key, std::strcspn(key, " ="));
      order_in_range(shown, name.c_str());
      return false;
    }
  }
  return true;
}

int initdata_byheader(const char* fitsheader, DistCoeff* coeff) {
  char ctype[kHeaderValueSize];
  if (parse_str(fitsheader, ctype, "CTYPE1") != 0) {
    print_missing("CTYPE1");
    return -1;
  }
  switch (classify_quoted(ctype)) {
    case CtypeKind::kPlain:
      return 0;
    case CtypeKind::kOther:
      return -1;
    case CtypeKind::kSip:
      break;
  }
  return read_tables_and_crpix_from_header(fitsheader, coeff);
}

int initdata_byheader_SED(const char* fitsheader, DistCoeff* coeff) {
  char ctype[kHeaderValueSize];
  if (parse_str(fitsheader, ctype, "CTYPE1") != 0) {
    print_missing("CTYPE1");
    return -1;
  }
  if (ctype[0] == '\0' || std::strcmp(ctype + 1, "ANGLE") != 0) return -1;
  return read_tables_and_crpix_from_header(fitsheader, coeff);
}

int initdata_byfile(fitsfile* ffp_FITS_In, DistCoeff* coeff) {
  int status = 0;
  char ctype[FLEN_VALUE] = "";
  if (ffp_FITS_In == nullptr || ffgkys(ffp_FITS_In, "CTYPE1", ctype, nullptr, &status) != 0) {
    print_missing("CTYPE1");
    return -1;
  }
  switch (classify_bare(ctype)) {
    case CtypeKind::kPlain:
      return 0;
    case CtypeKind::kOther:
      return -1;
    case CtypeKind::kSip:
      break;
  }
  DistCoeff work{};
  if (read_tables_from_file(ffp_FITS_In, &work, &status) != 0) return -1;
  if (ffgkyd(ffp_FITS_In, "CRPIX1", &work.crpix1, nullptr, &status) != 0) {
    std::printf("Error reading CRPIX1\n");
    return -1;
  }
  if (ffgkyd(ffp_FITS_In, "CRPIX2", &work.crpix2, nullptr, &status) != 0) return -1;
  *coeff = work;
  return 1;
}

int openfitsfile(const char* fitsfilename) {
  if (ffp_FITS_In != nullptr) {
    int status = 0;
    ffclos(ffp_FITS_In, &status);
    ffp_FITS_In = nullptr;
  }
  int status = 0;
  if (fitsfilename == nullptr || ffopen(&ffp_FITS_In, fitsfilename, READONLY, &status) != 0) {
    std::printf("Error openning file %s\n", fitsfilename == nullptr ? "" : fitsfilename);
    ffp_FITS_In = nullptr;
    return -1;
  }
  return 0;
}

void closefitsfile() {
  int status = 0;
  if (ffp_FITS_In == nullptr || ffclos(ffp_FITS_In, &status) != 0) {
    std::printf("Error closing file\n");
  }
  ffp_FITS_In = nullptr;
}
