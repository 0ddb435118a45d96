// A WCS record from bare keyword values, through a header text of
// 80-character cards.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/twoplane/header_wcs.h"
#include "support/twoplane/twoplane.h"

namespace {

constexpr int kCardLength = 80;  // 79 characters and a newline
// write_card packs cards 80 bytes apart, so the spare 81st byte of each slot collects at the end
// of the buffer as zeros: 15 cards take 1200 of 1215 bytes and the rest ends the string.
constexpr int kSlotLength = 81;  // one card and room for the final NUL

// Formats one card into slot `index` of `buf`: the text, blanks up to column
// 79, a newline in column 80. False when the text does not fit.
bool write_card(std::vector<char>& buf, int index, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text needs, even beyond text[], so a cut-off card is
  // refused too; exactly 79 characters still fit, with no padding.
  if (n < 0 || n > kCardLength - 1) {
    std::printf("wcs_qorv_init: card does not fit in 80 characters: %.20s...\n", text);
    return false;
  }
  char* card = buf.data() + static_cast<std::size_t>(index) * kCardLength;
  std::memcpy(card, text, static_cast<std::size_t>(n));
  std::memset(card + n, ' ', static_cast<std::size_t>(kCardLength - 1 - n));
  card[kCardLength - 1] = '\n';
  return true;
}

}  // namespace

skyweave::WcsPtr wcs_qorv_init(int naxis1, int naxis2, const char* ctype1, const char* ctype2,
                               double crpix1, double crpix2, double crval1, double crval2,
                               const double* cd, double cdelt1, double cdelt2, double crota2,
                               int equinox, double epoch) {
  // Seven leading cards, then four CD or three CDELT/CROTA2 cards, then four closing ones; the
  // count sizes the buffer, so it must grow with any card added below.
  const int ncards = cd != nullptr ? 15 : 14;
  std::vector<char> buf(static_cast<std::size_t>(ncards) * kSlotLength, '\0');
  int k = 0;
  // The later calls are guarded by ok, so after the first card that fails nothing more is
  // formatted and the function returns null.
  bool ok = write_card(buf, k++, "NAXIS   =                    2");
  ok = ok && write_card(buf, k++, "NAXIS1  = %20d", naxis1);
  ok = ok && write_card(buf, k++, "NAXIS2  = %20d", naxis2);
  ok = ok && write_card(buf, k++, "CRVAL1  = %20.15f", crval1);
  ok = ok && write_card(buf, k++, "CRVAL2  = %20.15f", crval2);
  ok = ok && write_card(buf, k++, "CRPIX1  = %20.15f", crpix1);
  ok = ok && write_card(buf, k++, "CRPIX2  = %20.15f", crpix2);
  // A given matrix wins: cdelt1, cdelt2 and crota2 are then ignored.
  if (cd != nullptr) {
    ok = ok && write_card(buf, k++, "CD1_1   = %20.15f", cd[0]);
    ok = ok && write_card(buf, k++, "CD1_2   = %20.15f", cd[1]);
    ok = ok && write_card(buf, k++, "CD2_1   = %20.15f", cd[2]);
    ok = ok && write_card(buf, k++, "CD2_2   = %20.15f", cd[3]);
  } else {
    ok = ok && write_card(buf, k++, "CDELT1  = %20.15f", cdelt1);
    ok = ok && write_card(buf, k++, "CDELT2  = %20.15f", cdelt2);
    ok = ok && write_card(buf, k++, "CROTA2  = %20.15f", crota2);
  }
  // A null type must not reach %s, so it is written as a bare pair of quotes.
  ok = ok && write_card(buf, k++, "CTYPE1  = '%s'", ctype1 == nullptr ? "" : ctype1);
  ok = ok && write_card(buf, k++, "CTYPE2  = '%s'", ctype2 == nullptr ? "" : ctype2);
  ok = ok && write_card(buf, k++, "EPOCH   = %20.15f", epoch);
  ok = ok && write_card(buf, k++, "EQUINOX = %20d", equinox);
  if (!ok) return nullptr;
  std::printf("%s", buf.data());
  return skyweave::wcs_from_header(buf.data());
}
