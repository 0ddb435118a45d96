// glitchscan: readout artefacts of one frame (pulled-up columns and
// multiplexer bleed) marked in a byte mask, against a robust estimate of
// the frame's background level and spread.
#pragma once

#include "pixcore/error_codes.h"
#include "pixcore/fits_image.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"

namespace pixcore {
class OutputList;
class ToolUsage;
}  // namespace pixcore

namespace glitchscan {

namespace code {
inline constexpr int kParameterMissing = pixcore::fn::MASK_OVERLAY | pixcore::msg::VALUE_MISSING;
inline constexpr int kBitOutOfRange = pixcore::fn::MASK_OVERLAY | pixcore::msg::VALUE_OUT_OF_RANGE;
inline constexpr int kAllocation = pixcore::msg::MEMORY_ALLOCATION_FAILED;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kInput[];
extern char const* kOutputMask[];
extern char const* kMuxBleedBit[];
extern char const* kColumnPullupBit[];
extern char const* kColumnPullupThreshold[];
extern char const* kMinLinePortion[];
extern char const* kMaxBleedMinLinePortion[];
extern char const* kMinFlux[];
extern char const* kBottomMuxBleedThreshold[];
extern char const* kTopMuxBleedThreshold[];
extern char const* kDoColumnPullup[];
extern char const* kDoMuxBleed[];
extern char const* kLog[];
extern char const* kAncillary[];
extern char const* kNMasks[];
extern char const* kMask[];
extern char const* kMaskValue[];
extern char const* kImageAverage[];
extern char const* kImageSigma[];
extern char const* kNumberOfColumns[];
extern char const* kNumberOfRows[];

// The command-line table: the usage text and the options glitchscan knows.
const pixcore::ToolUsage& usage_table();

// The background estimate of a frame's values: a window about the closest
// pair of finite storage neighbours (distance 1, then 2), whose half-width
// n * gap doubles until it holds n/2 values or every finite value.
//   values    n pixel values; NaN values are skipped
//   mean      the mean of the last window's values
//   sigma     their spread (a rounding-negative variance taken as 0)
// Without a qualifying pair the first finite value is the centre; with no
// finite value, or n below 2, mean and sigma are NaN. Returns 0.
int GetBetterThreshold(const float* values, int n, double* mean, double* sigma);

// Pulled-up columns: columns with more than (int)(ny * portion) pixels
// below mean - threshold * sigma; their pixels below it get the bit.
class ColumnPullup : public pixcore::object {
 public:
  ColumnPullup(char const** bit, char const** threshold, char const** portion);

  // The bit (default 0, 0 to 7), the portion and the threshold (required).
  void Parse() override;
  // Flags the frame's columns in the mask and prints their count.
  void Fix(pixcore::FitsInputImage& frame, pixcore::FitsOutputImage& mask, double mean,
           double sigma);
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;

  int number_of_columns = 0;
  pixcore::ListElement<int> bit;
  pixcore::ListElement<double> portion;
  pixcore::ListElement<double> threshold;
};

// Multiplexer bleed: rows (row mode) or the four interleaved readout
// channels of a row (channel mode, with a minimum portion) whose pixels in
// the band mean + [bottom, top] * sigma get the bit.
class MuxBleed : public pixcore::object {
 public:
  MuxBleed(char const** bit, char const** min_flux, char const** bottom, char const** top,
           char const** portion);

  // The bit (default 1, 0 to 7), the flux or the portion (one at least),
  // the bottom and the top threshold (required).
  void Parse() override;
  // Flags the frame's rows or row channels in the mask and prints their count.
  void Fix(pixcore::FitsInputImage& frame, pixcore::FitsOutputImage& mask, double mean,
           double sigma);
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;

  int number_of_rows = 0;
  pixcore::ListElement<int> bit;
  pixcore::ListElement<double> portion;
  pixcore::ListElement<double> min_flux;
  pixcore::ListElement<double> bottom;
  pixcore::ListElement<double> top;
};

// The detectors' loops over a row-major frame of nx * ny values and a mask
// of the same size; each ORs `bits` into the pixels it flags and returns
// the number of columns, rows or row channels flagged.
int flag_pulled_columns(const float* pixels, int nx, int ny, double below, int min_count,
                        short bits, short* mask);
// `candidate` (ny flags) marks the rows that may be flagged; `channels`
// selects channel mode, in which a channel needs min_count in-band pixels.
int flag_bleeding_rows(const float* pixels, int nx, int ny, const int* candidate, double bottom,
                       double top, bool channels, int min_count, short bits, short* mask);

// Reads a detector's bit number: without a value the default (with
// `unset` and the default, -v only); a number outside 0..7, which the byte
// mask cannot hold, ends the run with `out_of_range` (0x270049).
void parse_mask_bit(pixcore::object* owner, pixcore::ListElement<int>& bit, int fallback,
                    const char* unset, const char* out_of_range);

// (int)(count * portion), truncated toward zero, held within int (a NaN
// portion gives the largest count, which nothing reaches).
int minimum_count(int count, double portion);

// The run's steps.
void Read_Input(pixcore::FitsInputImage& frame, pixcore::FitsOutputImage& mask);
void DetectInstrumentArtifacts(pixcore::FitsInputImage& frame, pixcore::FitsOutputImage& mask);
void Output(pixcore::FitsOutputImage& mask, pixcore::FitsInputImage& frame);

int glitchscan_main(int argc, char** argv);

}  // namespace glitchscan
