#include "starfit/point_source_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pixcore/list_element.h"
#include "pixcore/status.h"
#include "starfit/decimal_text.h"
#include "starfit/status_codes.h"

namespace starfit {

using pixcore::ListElement;

char const* OUT_COLUMN_LABEL[kOutColumns] = {
    "srcid", "detid",   "N_PS",     "RA",       "delta_RA",    "Dec",        "delta_Dec",
    "delta_RAD", "x",   "delta_x",  "y",        "delta_y",     "delta_xy",   "flux",
    "delta_flux", "bckgrnd", "chi2/dof", "ps_chi2/dof", "status", "SNR", "nfunk",
    "N_dof", "PRFPortion", "FitX", "FitY", "depth", "badim", "deblend"};

char const OUT_COLUMN_DATATYPE[] = "iiidrdrrrrrrrrrrrririiriiiiciiiii";

namespace {

// Width of each column: a data cell takes w + 1 characters for int
// columns, w + 2 for real and double columns, w for the text column.
constexpr int kWidth[kOutColumns] = {6, 6, 6, 11, 8, 11, 8, 8, 9, 8, 9, 8, 8, 8,
                                     10, 10, 10, 10, 7, 8, 6, 6, 9, 6, 6, 6, 6, 7};

using Table = MyTableOutputList;

bool is_real(char type) { return type == 'r' || type == 'd'; }

int cell_width(int column) {
  const char type = OUT_COLUMN_DATATYPE[column];
  if (type == 'c') return kWidth[column];
  return kWidth[column] + (is_real(type) ? 2 : 1);
}

// The longest value text a cell holds: a 1024-character deblend code.
constexpr size_t kCellTextSize = pixcore::kTextSlotSize + kDecimalTextSize;

// Writes `value` into `out` as printf's "%.*f" (fixed) or "%.*e"
// (scientific) would; returns the length.
int number_text(char* out, double value, std::chars_format format, int precision) {
  if (format == std::chars_format::fixed) return fixed_text(value, precision, out);
  return scientific_text(value, precision, out);
}

// A real cell's value text without its blanks: "%6.2e", or the column's
// own format ("%10.3f" positions, "%4.2f" PRF portion, "%5.1f" or above
// 999.9 "%1.1e" SNR, "%7.3e" non-negative fluxes).
int real_text(int column, float value, char* out) {
  if (value == 0.0f) value = 0.0f;  // a negative zero is written as +0
  const double v = value;
  switch (column) {
    case Table::kX:
    case Table::kY: return number_text(out, v, std::chars_format::fixed, 3);
    case Table::kPRFPortion: return number_text(out, v, std::chars_format::fixed, 2);
    case Table::kSNR:
      if (v > 999.9) return number_text(out, v, std::chars_format::scientific, 1);
      return number_text(out, v, std::chars_format::fixed, 1);
    case Table::kFlux:
      if (v >= 0.0) return number_text(out, v, std::chars_format::scientific, 3);
      break;
    default: break;
  }
  return number_text(out, v, std::chars_format::scientific, 2);
}

// Below this size a value of a fixed-point column surely fits its cell
// (0: every value of the column does, scientific texts of floats being at
// most 10 characters).
double sure_fit_limit(int column) {
  switch (column) {
    case Table::kRA:
    case Table::kDec: return 900.0;
    case Table::kX:
    case Table::kY:
    case Table::kPRFPortion:
    case Table::kSNR: return 9e4;
    default: return 0.0;
  }
}

}  // namespace

MyTableOutputList::MyTableOutputList(char const** descriptor, char const** ra_dec,
                                     char const** /*rho_max*/, short level, int n,
                                     char const** labels, char const* types)
    : object(descriptor, level), TableOutputList(descriptor, level, n, labels, types, 0) {
  ListElement<int> ra_dec_cell(ra_dec);
  char option[pixcore::kOptionSize];
  pixcore::implementation::copy_text(option, sizeof option, ra_dec_cell.option);
  CheckCommandLineOption(&radec_switch, option);
  if (!radec_switch) {
    // Only the namelist gives a value: the option is a bare switch.
    ra_dec_cell.parse_namelist(Buffer, this);
    ra_dec_cell.get_value(&radec_switch);
  }
}

bool MyTableOutputList::Present(int column) const {
  if (column >= kRA && column <= kDeltaRAD) return radec_switch != 0;
  switch (column) {
    case kBackground: return background_switch != 0;
    case kPsChi2: return ps_chi2_switch != 0;
    case kSNR: return snr_switch != 0;
    case kNfunk: return Stat.debug != 0;
    case kFitX:
    case kFitY: return fit_area_switch != 0;
    case kBadim: return badim_switch != 0;
    default: return true;
  }
}

int MyTableOutputList::ValueText(int column, int row, char* out) const {
  const pixcore::ListColumn& c = columns[column];
  switch (OUT_COLUMN_DATATYPE[column]) {
    case 'i': return static_cast<int>(std::to_chars(out, out + 16, c.ivalues[row]).ptr - out);
    case 'd': return number_text(out, c.dvalues[row], std::chars_format::fixed, 7);
    case 'c': {
      const char* text = c.svalues + static_cast<size_t>(row) * pixcore::kTextSlotSize;
      const size_t n = std::strlen(text);
      std::memcpy(out, text, n);
      return static_cast<int>(n);
    }
    default: return real_text(column, c.fvalues[row], out);
  }
}

// True without formatting the value when it surely fits its cell.
bool MyTableOutputList::SurelyFits(int column, int row) const {
  const pixcore::ListColumn& c = columns[column];
  switch (OUT_COLUMN_DATATYPE[column]) {
    case 'i': return std::abs(static_cast<long long>(c.ivalues[row])) < 100000;  // w >= 6
    case 'c': return false;
    case 'd': return std::fabs(c.dvalues[row]) < sure_fit_limit(column);
    default: {
      const double limit = sure_fit_limit(column);
      return limit == 0.0 || std::fabs(c.fvalues[row]) < limit;
    }
  }
}

// A value fits when its cell keeps a blank before it, in the place of the
// bar above it (a character there lies outside every column's span).
std::vector<int> MyTableOutputList::ColumnWidening() const {
  std::vector<int> widen(kOutColumns, 0);
  char text[kCellTextSize];
  for (int c = 0; c < kOutColumns; ++c) {
    if (!Present(c)) continue;
    for (int r = 0; r < row_count; ++r) {
      if (SurelyFits(c, r)) continue;
      widen[c] = std::max(widen[c], ValueText(c, r, text) + 1 - cell_width(c));
    }
  }
  return widen;
}

void MyTableOutputList::WriteNameRow(const std::vector<int>& widen) {
  for (int c = 0; c < kOutColumns; ++c) {
    if (!Present(c)) continue;
    const int width = kWidth[c] + (is_real(OUT_COLUMN_DATATYPE[c]) ? 1 : 0) + widen[c];
    std::fprintf(stream, "|%-*s", width, OUT_COLUMN_LABEL[c]);
  }
  std::fprintf(stream, "|\n");
}

void MyTableOutputList::WriteTypeRow(const std::vector<int>& widen) {
  for (int c = 0; c < kOutColumns; ++c) {
    if (!Present(c)) continue;
    const char type = OUT_COLUMN_DATATYPE[c];
    const int count = kWidth[c] - (is_real(type) ? 0 : 1) + widen[c];
    std::fprintf(stream, "|%c%*s", type, count, "");
  }
  std::fprintf(stream, "|\n");
}

void MyTableOutputList::WriteRows(const std::vector<int>& widen) {
  std::vector<int> shown, width;
  size_t line_size = 2;
  for (int c = 0; c < kOutColumns; ++c) {
    if (!Present(c)) continue;
    shown.push_back(c);
    width.push_back(cell_width(c) + widen[c]);
    line_size += static_cast<size_t>(width.back()) + kCellTextSize;
  }
  std::vector<char> line(line_size);
  for (int r = 0; r < row_count; ++r) {
    char* end = line.data();
    // Right-aligned in its cell: the fixed formats' own blanks for a
    // value of the usual length, fewer for a longer one.
    for (size_t k = 0; k < shown.size(); ++k) {
      char text[kCellTextSize];
      const int n = ValueText(shown[k], r, text);
      const int pad = std::max(0, width[k] - n);
      std::memset(end, ' ', static_cast<size_t>(pad));
      std::memcpy(end + pad, text, static_cast<size_t>(n));
      end += pad + n;
    }
    *end++ = ' ';
    *end++ = '\n';
    std::fwrite(line.data(), 1, static_cast<size_t>(end - line.data()), stream);
  }
}

// The GRF's increments and size; only with the sky columns, whose record
// the run copies from the frame geometry.
void MyTableOutputList::WriteFrameKeywords() {
  if (!radec_switch || grf_wcs_ == nullptr) return;
  std::fprintf(stream, "\\float CDELT1 = %f\n", grf_wcs_->xinc);
  std::fprintf(stream, "\\float CDELT2 = %f\n", grf_wcs_->yinc);
  std::fprintf(stream, "\\int NAXIS1 = %d\n", static_cast<int>(grf_wcs_->nxpix));
  std::fprintf(stream, "\\int NAXIS2 = %d\n", static_cast<int>(grf_wcs_->nypix));
}

void MyTableOutputList::WriteData() {
  if (!HasName()) return;
  if (stream == nullptr) {
    Stat.PrintErrorMessage(this, "trying to write into file that isn't open", code::kTableNotOpen);
    return;
  }
  Stat.PrintMessage("writing data in an tarn table");
  std::fprintf(stream, "\\int Total_PS_Number = %d\n", row_count);
  WriteFrameKeywords();
  const std::vector<int> widen = ColumnWidening();
  WriteNameRow(widen);
  WriteTypeRow(widen);
  WriteRows(widen);
}

}  // namespace starfit
