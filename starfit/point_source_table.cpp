#include "starfit/point_source_table.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pixcore/list_element.h"
#include "pixcore/status.h"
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

std::string blanks(int n) { return std::string(n > 0 ? static_cast<size_t>(n) : 0, ' '); }

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A real cell of width w: "%6.2e" after w - 6 - m blanks (m = 1 for a
// negative value), or the column's own format.
std::string real_cell(int column, float value) {
  if (value == 0.0f) value = 0.0f;  // a negative zero is written as +0
  const int w = kWidth[column];
  const double v = value;
  switch (column) {
    case Table::kX:
    case Table::kY: return blanks(w - 8) + formatted("%10.3f", v);
    case Table::kPRFPortion: return blanks(w - 2) + formatted("%4.2f", v);
    case Table::kSNR:
      if (v > 999.9) return blanks(w - 5) + formatted("%1.1e", v);
      return blanks(w - 3) + formatted("%5.1f", v);
    case Table::kFlux:
      if (v >= 0.0) return blanks(w - 7) + formatted("%7.3e", v);
      break;
    default: break;
  }
  return blanks(w - 6 - (v < 0.0 ? 1 : 0)) + formatted("%6.2e", v);
}

// `text` without its leading blanks.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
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

std::string MyTableOutputList::FixedCell(int column, int row) const {
  const pixcore::ListColumn& c = columns[column];
  const int w = kWidth[column];
  switch (OUT_COLUMN_DATATYPE[column]) {
    case 'i': {
      char text[32];
      std::snprintf(text, sizeof text, "%*d", w + 1, c.ivalues[row]);
      return text;
    }
    case 'd': return blanks(w - 9) + formatted("%11.7f", c.dvalues[row]);
    case 'c': {
      const std::string text(c.svalues + static_cast<size_t>(row) * pixcore::kTextSlotSize);
      return blanks(w - static_cast<int>(text.size())) + text;
    }
    default: return real_cell(column, c.fvalues[row]);
  }
}

// A value fits when its cell keeps a blank before it, in the place of the
// bar above it (a character there lies outside every column's span).
std::vector<int> MyTableOutputList::ColumnWidening() const {
  std::vector<int> widen(kOutColumns, 0);
  for (int c = 0; c < kOutColumns; ++c) {
    if (!Present(c)) continue;
    for (int r = 0; r < row_count; ++r) {
      const int needed = static_cast<int>(trimmed(FixedCell(c, r)).size()) + 1;
      widen[c] = std::max(widen[c], needed - cell_width(c));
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
    std::fprintf(stream, "|%c%s", type, blanks(count).c_str());
  }
  std::fprintf(stream, "|\n");
}

void MyTableOutputList::WriteRows(const std::vector<int>& widen) {
  std::string line;
  for (int r = 0; r < row_count; ++r) {
    line.clear();
    for (int c = 0; c < kOutColumns; ++c) {
      if (!Present(c)) continue;
      // Right-aligned in its cell: the fixed formats' own blanks for a
      // value of the usual length, fewer for a longer one.
      const std::string cell = trimmed(FixedCell(c, r));
      line += blanks(cell_width(c) + widen[c] - static_cast<int>(cell.size())) + cell;
    }
    line += " \n";
    std::fputs(line.c_str(), stream);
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
