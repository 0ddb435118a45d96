// The energy histograms: fixed-width bins from a minimum to a maximum
// energy, one count column per hit list.
#include <cmath>
#include <cstdio>

#include "frametools/hitcount/hitcount.h"
#include "pixcore/pixel_buffer.h"
#include "pixcore/status.h"
#include "pixcore/table_column.h"

namespace hitcount {

histogram::histogram(char const** bins, char const** max, char const** min, char const** table,
                     short essential, int columns)
    : object(table, essential),
      TableOutputList(table, essential, columns, 0),
      bins_cell(bins),
      max_cell(max),
      min_cell(min) {}

// Each failed check returns before n_bins is set, so a histogram that was never set up keeps
// n_bins at 0 and AddPoint ignores its values.
void histogram::Parse() {
  object::Parse();
  bins_cell.Parse(this);
  if (bins_cell.have_value && bins_cell.value <= 0) {
    Stat.PrintErrorMessage(this, "N_Bins should be positive", code::kOutOfRange);
    return;
  }
  if (!bins_cell.have_value) {
    Stat.PrintErrorMessage(this, "N_Bins should be given", code::kParameterMissing);
    return;
  }
  max_cell.Parse(this);
  if (!max_cell.have_value) {
    Stat.PrintErrorMessage(this, "Max_Energy should be given", code::kParameterMissing);
    return;
  }
  min_cell.Parse(this);
  if (!min_cell.have_value) {
    Stat.PrintErrorMessage(this, "Min_Energy should be given", code::kParameterMissing);
    return;
  }
  // Equal bounds are refused as well, since they would give a bin width of 0, the divisor in
  // AddPoint.
  if (min_cell.value >= max_cell.value) {
    Stat.PrintErrorMessage(this, "Max_Energy should be greater than Min_Energy", code::kOutOfRange);
    return;
  }
  n_bins = bins_cell.value;
  // The cells are doubles, so the width keeps its fraction: 0 to 25 in 10 bins gives 2.5.
  bin_width = (max_cell.value - min_cell.value) / n_bins;
  min_energy = min_cell.value;
}

void histogram::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(&bins_cell, pixcore::kTypeInt);
  list->Add(&max_cell, pixcore::kTypeDouble);
  list->Add(&min_cell, pixcore::kTypeDouble);
}

void histogram::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

// Needs a successful Parse first, for n_bins and bin_width, and one entry in bits for each list,
// the any-bit and all-bits lists included.
void histogram::InitializeAndAllocate(const char* name, const int* bits) {
  // The four columns beyond the bit lists are id, bin centre, any-bit and all-bits. With 3 bit
  // lists ncols is 7, and the loop names columns 2 to 6.
  const int n = ncols - 4;
  char column[32];
  InitializeColumn("id", 'i', 0);
  InitializeColumn(name, 'f', 1);
  for (int k = 0; k < n + 2; ++k) {
    InitializeColumn(list_column_name(bits[k], column, sizeof column), 'i', k + 2);
  }
  Allocate(n_bins);
  for (int i = 0; i < n_bins; ++i) {
    iset(i, 0, i);
    // With 10 bins from 0 to 100, row 0 gets 5 and row 9 gets 95.
    fset(static_cast<float>((i + 0.5) * bin_width + min_energy), 1, i);
  }
}

// The bin is found in double before any conversion: an infinite or huge
// quotient has no int value.
void histogram::AddPoint(double value, int list) {
  // Without this return, zero bins could lead to index -1 below.
  if (n_bins <= 0) return;
  const double q = (value - min_energy) / bin_width;
  int bin = 0;
  // With 10 bins from 0 to 100, 37 gives 3.7 and bin 3, while 100 gives 10 and is held in bin 9.
  // NaN fails both comparisons and stays in bin 0.
  if (q >= static_cast<double>(n_bins)) {
    bin = n_bins - 1;
  } else if (q > 0.0) {
    bin = static_cast<int>(q);
  }
  // The list argument is a position in the requested lists, not a bit number.
  int* counts = columns[list + 2].ivalues;
  if (counts != nullptr) ++counts[bin];
}

// Works in two passes, counting the rows to allocate and then filling them. Both passes must
// select the same pixels; NaN is left out of both.
void histogram::CopyImage(pixcore::Image& image, float value) {
  if (image.fdata == nullptr) return;
  const int nx = image.getX();
  const int ny = image.getY();
  int rows = 0;
  for (int i = 0; i < nx * ny; ++i) rows += image.fdata[i] > value ? 1 : 0;
  Allocate(rows);
  int r = 0;
  for (int y = 0; y < ny; ++y) {
    for (int x = 0; x < nx; ++x) {
      const float v = image.fdata[y * nx + x];
      if (!(v > value)) continue;
      iset(y * nx + x, 0, r);
      iset(x, 2, r);
      iset(y, 3, r);
      fset(v - 2.0f * value, 1, r);
      ++r;
    }
  }
}

}  // namespace hitcount
