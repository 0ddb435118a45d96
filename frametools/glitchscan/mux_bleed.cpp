// Multiplexer bleed: rows, or readout channels of a row, lifted into a band
// above the sky by a bright source.
#include <cstdio>
#include <memory>
#include <new>

#include "frametools/glitchscan/glitchscan.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"

namespace glitchscan {

using pixcore::object;

namespace {

constexpr int kChannels = 4;

// Both ends are excluded and a NaN pixel or limit fails the comparison. With sigma 0 the two
// limits coincide and the band holds nothing.
bool in_band(float v, double bottom, double top) { return bottom < v && v < top; }

// Channel l of a row: columns 4k + l for k < nx/4 (the last nx mod 4
// columns belong to no channel).
int flag_channels(const float* row, int nx, double bottom, double top, int min_count, short bits,
                  short* out) {
  // With nx = 10 each channel has 2 pixels, and columns 8 and 9 are neither counted nor flagged.
  const int per_channel = nx / kChannels;
  int flagged = 0;
  for (int l = 0; l < kChannels; ++l) {
    int count = 0;
    for (int k = 0; k < per_channel; ++k) count += in_band(row[kChannels * k + l], bottom, top);
    // Reaching min_count is enough here, while a pulled column needs more than its count. A
    // min_count of 0 or less flags and counts every channel, even one without an in-band pixel.
    if (count < min_count) continue;
    ++flagged;
    for (int k = 0; k < per_channel; ++k) {
      const int x = kChannels * k + l;
      // OR keeps a bit the column detector has already set, and setting the same bit twice changes
      // nothing. The cast is needed because the operands are promoted to int.
      if (in_band(row[x], bottom, top)) out[x] = static_cast<short>(out[x] | bits);
    }
  }
  return flagged;
}

void flag_row(const float* row, int nx, double bottom, double top, short bits, short* out) {
  // Row mode has no minimum count, and it reaches the last nx mod 4 columns that channel mode
  // leaves out.
  for (int x = 0; x < nx; ++x) {
    if (in_band(row[x], bottom, top)) out[x] = static_cast<short>(out[x] | bits);
  }
}

// Rows with a pixel above the flux; every row without one.
void mark_candidates(const float* pixels, int nx, int ny, const pixcore::ListElement<double>& flux,
                     int* candidate) {
  for (int y = 0; y < ny; ++y) {
    // Widening y first keeps the offset from overflowing int on a large frame.
    const float* row = pixels + static_cast<size_t>(y) * nx;
    // Without a flux the row starts as 1, which stops the loop below before flux.value is read.
    // With one, the scan ends at the first brighter pixel, and a NaN is never brighter.
    candidate[y] = flux.have_value ? 0 : 1;
    for (int x = 0; x < nx && !candidate[y]; ++x) candidate[y] = row[x] > flux.value;
  }
}

}  // namespace

int flag_bleeding_rows(const float* pixels, int nx, int ny, const int* candidate, double bottom,
                       double top, bool channels, int min_count, short bits, short* mask) {
  int flagged = 0;
  for (int y = 0; y < ny; ++y) {
    if (!candidate[y]) continue;
    const float* row = pixels + static_cast<size_t>(y) * nx;
    short* out = mask + static_cast<size_t>(y) * nx;
    if (channels) {
      // One row can add up to 4 to the total here, one for each channel flagged.
      flagged += flag_channels(row, nx, bottom, top, min_count, bits, out);
    } else {
      flag_row(row, nx, bottom, top, bits, out);
      // A candidate row counts even when none of its pixels lies in the band.
      ++flagged;
    }
  }
  return flagged;
}

MuxBleed::MuxBleed(char const** bit_descriptor, char const** flux_descriptor,
                   char const** bottom_descriptor, char const** top_descriptor,
                   char const** portion_descriptor)
    : object(pixcore::kRequired),
      bit(bit_descriptor),
      portion(portion_descriptor),
      min_flux(flux_descriptor),
      bottom(bottom_descriptor),
      top(top_descriptor) {}

void MuxBleed::Parse() {
  // The default of 1 differs from the column detector's 0, so by default the two artefacts stay
  // distinguishable in the mask.
  parse_mask_bit(this, bit, 1, "muxbleed bit is not set, using the default ",
                 "MuxBleed_Bit should be from 0 to 7");
  min_flux.Parse(this);
  portion.Parse(this);
  // Either value will do: the portion selects channel mode, and the flux limits which rows are
  // looked at. Given both, channel mode runs on the bright rows only.
  if (!min_flux.have_value && !portion.have_value) {
    Stat.PrintErrorMessage(this, "min line portion and min flux are not set",
                           code::kParameterMissing);
  }
  bottom.Parse(this);
  if (!bottom.have_value) {
    Stat.PrintErrorMessage(this, "bottom threshold is not set", code::kParameterMissing);
  }
  top.Parse(this);
  if (!top.have_value) {
    Stat.PrintErrorMessage(this, "top threshold is not set", code::kParameterMissing);
  }
}

void MuxBleed::Fix(pixcore::FitsInputImage& frame, pixcore::FitsOutputImage& mask, double mean,
                   double sigma) {
  const int nx = frame.getX();
  const int ny = frame.getY();
  // The nothrow form returns null on failure, which the check below depends on; a plain new would
  // throw instead.
  std::unique_ptr<int[]> candidate(new (std::nothrow) int[static_cast<size_t>(ny)]());
  if (!candidate) {
    Stat.PrintErrorMessage(1, "memory allocation failed for muxbleed fix", code::kAllocation);
    return;
  }
  mark_candidates(frame.fdata, nx, ny, min_flux, candidate.get());
  const double low = mean + bottom.value * sigma;
  const double high = mean + top.value * sigma;
  // The portion is of the whole row width, not of a channel's quarter of it. For nx = 64, 0.125
  // asks for 8 of a channel's 16 pixels, and 0.3 asks for 19, which no channel can reach. Row mode
  // ignores this count.
  const int min_count = minimum_count(nx, portion.value);
  number_of_rows =
      flag_bleeding_rows(frame.fdata, nx, ny, candidate.get(), low, high, portion.have_value != 0,
                         min_count, static_cast<short>(1 << bit.value), mask.sdata);
  std::printf("Detected %d bad rows\n", number_of_rows);
}

void MuxBleed::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(&bit, pixcore::kTypeInt);
  list->Add(&min_flux, pixcore::kTypeDouble);
  list->Add(&bottom, pixcore::kTypeDouble);
  list->Add(&top, pixcore::kTypeDouble);
  list->Add(&portion, pixcore::kTypeDouble);
  // The count is the one Fix stored, so this must run after it; in channel mode it is a number of
  // channels. The order of the Add calls is the order of the header keywords.
  pixcore::ListElement<int> count(kNumberOfRows);
  count.set_value(number_of_rows);
  list->Add(&count, pixcore::kTypeInt);
}

void MuxBleed::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

}  // namespace glitchscan
