// Pulled-up columns: many pixels of a column far below the sky.
#include <cstdio>
#include <vector>

#include "frametools/glitchscan/glitchscan.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"

namespace glitchscan {

using pixcore::object;

// Counts the low pixels per column first, then marks them in a second pass, as a column's verdict
// needs all its rows. A NaN pixel or a NaN limit compares false and is neither counted nor marked.
int flag_pulled_columns(const float* pixels, int nx, int ny, double below, int min_count,
                        short bits, short* mask) {
  // Row by row, so that the frame is read in storage order.
  std::vector<int> count(static_cast<size_t>(nx), 0);
  for (int y = 0; y < ny; ++y) {
    const float* row = pixels + static_cast<size_t>(y) * nx;
    for (int x = 0; x < nx; ++x) count[x] += below > row[x] ? 1 : 0;
  }
  std::vector<unsigned char> flagged(static_cast<size_t>(nx), 0);
  int columns = 0;
  for (int x = 0; x < nx; ++x) {
    // Strictly more: with min_count 10, a column of 10 low pixels passes and one of 11 is flagged.
    flagged[x] = count[x] > min_count ? 1 : 0;
    columns += flagged[x];
  }
  if (columns == 0) return 0;
  for (int y = 0; y < ny; ++y) {
    const float* row = pixels + static_cast<size_t>(y) * nx;
    short* out = mask + static_cast<size_t>(y) * nx;
    for (int x = 0; x < nx; ++x) {
      // Only the low pixels of a flagged column are marked, and OR keeps the bits already in the
      // mask.
      if (flagged[x] && below > row[x]) out[x] = static_cast<short>(out[x] | bits);
    }
  }
  return columns;
}

// The arguments run bit, threshold, portion, unlike the initializers; all three share one type, so
// a swapped call still compiles.
ColumnPullup::ColumnPullup(char const** bit_descriptor, char const** threshold_descriptor,
                           char const** portion_descriptor)
    : object(pixcore::kRequired),
      bit(bit_descriptor),
      portion(portion_descriptor),
      threshold(threshold_descriptor) {}

void ColumnPullup::Parse() {
  parse_mask_bit(this, bit, 0, "ColumnPullup bit is not set, using the default ",
                 "ColumnPullup_Bit should be from 0 to 7");
  portion.Parse(this);
  if (!portion.have_value) {
    Stat.PrintErrorMessage(this, "min line portion is not set", code::kParameterMissing);
  }
  threshold.Parse(this);
  if (!threshold.have_value) {
    Stat.PrintErrorMessage(this, "column pullup threshold is not set", code::kParameterMissing);
  }
}

void ColumnPullup::Fix(pixcore::FitsInputImage& frame, pixcore::FitsOutputImage& mask, double mean,
                       double sigma) {
  const int nx = frame.getX();
  const int ny = frame.getY();
  // With mean 100, sigma 5 and threshold 4 the limit is 80. The count limit is taken from ny
  // because a column has ny pixels.
  const double below = mean - threshold.value * sigma;
  const int min_count = minimum_count(ny, portion.value);
  // The bit number becomes a mask value here: bit 3 sets 8. The count is kept for the parameter
  // list, so Fix has to run before the list is filled.
  number_of_columns = flag_pulled_columns(frame.fdata, nx, ny, below, min_count,
                                          static_cast<short>(1 << bit.value), mask.sdata);
  std::printf("Detected %d bad columns\n", number_of_columns);
}

void ColumnPullup::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(&bit, pixcore::kTypeInt);
  list->Add(&portion, pixcore::kTypeDouble);
  list->Add(&threshold, pixcore::kTypeDouble);
  // The count is a plain int, so it is wrapped in a cell to be listed with its own descriptor like
  // the parameters.
  pixcore::ListElement<int> count(kNumberOfColumns);
  count.set_value(number_of_columns);
  list->Add(&count, pixcore::kTypeInt);
}

void ColumnPullup::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

}  // namespace glitchscan
