// cellmend's driver: set-up, the frame with its masks and the bad-pixel
// mask, the replacement, then the frame with its input's header.
#include <cstdio>
#include <string>
#include <vector>

#include "frametools/cellmend/cellmend.h"
#include "frametools/common/frame_output.h"
#include "pixcore/list_element.h"
#include "pixcore/masks.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"

namespace cellmend {

using pixcore::object;

namespace {

// The mode of a mode word; an unknown word ends the run before the output
// is opened, as no step would set the output's pixels.
Mode parse_mode(object* owner, const char* word) {
  // The words are compared as whole strings with case respected, so no abbreviation is accepted.
  if (std::string(word) == kMeanReplacement) return Mode::kMean;
  if (std::string(word) == kMedianReplacement) return Mode::kMedian;
  if (std::string(word) != kRandomReplacement) {
    const std::string message = std::string("replacement mode ") + word + " is not recognized";
    object::Stat.PrintErrorMessage(owner, message.c_str(), code::kUnknownMode);
  }
  return Mode::kRandom;
}

}  // namespace

void Parse_Input(pixcore::FitsInputImage& input, pixcore::InputMask& mask,
                 pixcore::FitsOutputImage& output) {
  input.Parse();
  mask.Parse();
  output.Parse();
}

void Read_Input(pixcore::FitsInputImage& input, pixcore::InputMask& mask,
                pixcore::FitsOutputImage& output) {
  input.Open("r");
  input.ReadImage();
  input.OverlayMask(kMask, kMaskValue, kNMasks);
  // The output takes the input's dimensions, because the replacement later writes one value for
  // every input pixel.
  output.Allocate(input.getX(), input.getY());
  mask.Open("r");
  mask.ReadImage();
  // ReplaceBadPixels asks the mask about every index of the input frame, so the two must have the
  // same size before it runs.
  if (!mask.SameSize(input)) {
    object::Stat.PrintErrorMessage(&mask, "input image and BadMask are of different sizes",
                                   code::kMaskSize);
  }
}

void ReplaceBadPixels(pixcore::FitsInputImage& input, pixcore::InputMask& mask,
                      pixcore::FitsOutputImage& output) {
  object settings;
  pixcore::ListElement<int> min_pixels(kMinNumberPixels);
  min_pixels.Parse(&settings);
  // Ring 1 has 3 + 3 + 1 + 1 = 8 pixels, so with the default a bad pixel whose neighbours are all
  // usable is settled without a second ring.
  if (!min_pixels.have_value) min_pixels.set_value(8);
  object::Stat.list.Add(&min_pixels, pixcore::kTypeInt);
  pixcore::StringCell mode_word(kReplacementMode);
  mode_word.Parse(&settings);
  // Despite its name the default mode draws nothing at random. It takes the n-th usable pixel in
  // scan order, so equal inputs give equal outputs.
  if (!mode_word.have_value) mode_word.set_value(kRandomReplacement);
  object::Stat.list.Add(&mode_word, pixcore::kTypeString);
  const Mode mode = parse_mode(&settings, mode_word.value);

  const int n = input.getX() * input.getY();
  std::vector<unsigned char> bad(static_cast<size_t>(n));
  // The sense is inverted here: the mask tells which pixels it accepts, the ring scan wants 1 for
  // those it rejects.
  for (int i = 0; i < n; ++i) bad[i] = mask.Accepted(i) ? 0 : 1;
  RingFrame frame;
  // The frame only borrows these pointers, so the bad vector has to live until replace_bad_pixels
  // returns.
  frame.pixels = input.fdata;
  frame.bad = bad.data();
  frame.nx = input.getX();
  frame.ny = input.getY();
  replace_bad_pixels(frame, mode, min_pixels.value, output.fdata);
}

// Set-up receives the command line and so comes before the parameters are parsed. Reading must
// precede replacement, which needs the pixels, the mask and the allocated output, and the output
// is written last.
int cellmend_main(int argc, char** argv) {
  pixcore::FitsInputImage input(kInput, pixcore::kPixelFloat, pixcore::kRequired);
  pixcore::InputMask mask(kBadMask, kBadMaskValue, pixcore::kRequired);
  pixcore::FitsOutputImage output(kOutput, pixcore::kPixelFloat, pixcore::kRequired);
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "CJZPROC", "CELLMEND", "REPLACE BAD PIXELS", "CJW", 1.2, kLog,
                 kAncillary);
  Parse_Input(input, mask, output);
  Read_Input(input, mask, output);
  ReplaceBadPixels(input, mask, output);
  frametools::Output(input, output);
  object::Stat.Exit();
  return 0;
}

}  // namespace cellmend
