// depthclip's driver: set-up, the names (glitchscan's parser), the map,
// the thresholds and the clean-up, then the map with its input's header
// (cellmend's output step).
#include <cmath>

#include "frametools/common/frame_output.h"
#include "frametools/common/parse_input.h"
#include "frametools/depthclip/depthclip.h"
#include "pixcore/list_element.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"

namespace depthclip {

using pixcore::object;

namespace {

// A threshold cell read over its default and echoed; written as a test of
// 0 <= t <= 1, so that NaN lies outside too.
double threshold(char const** descriptor, double fallback, object* owner) {
  pixcore::ListElement<double> cell(descriptor);
  cell.Parse(owner);
  if (!cell.have_value) cell.set_value(fallback);
  object::Stat.list.Add(&cell, pixcore::kTypeDouble);
  return cell.value;
}

bool in_range(double t) { return t >= 0.0 && t <= 1.0; }

// The map is optional to the parser, but the output takes its size.
void require_input(pixcore::FitsInputImage& input) {
  if (input.filename->have_value) return;
  input.MakeEssential();
  object::Stat.PrintErrorMessage(&input, "missing input filename", code::kNoInput);
}

}  // namespace

void Read_Input(pixcore::FitsInputImage& input, pixcore::FitsOutputImage& output) {
  input.Open("r");
  input.ReadImage();
  output.Allocate(input.getX(), input.getY());
  float zero = 0.0f;
  output.SetData(&zero);
}

void Depthclip(pixcore::FitsInputImage& input, pixcore::FitsOutputImage& output) {
  object settings;
  const double single = threshold(kSinglePixelThreshold, kDefaultSingle, &settings);
  const double block = threshold(kBlockPixelThreshold, kDefaultBlock, &settings);
  if (!in_range(single)) {
    object::Stat.PrintErrorMessage(2, "Single Pixel Coverage Threshold is out of range",
                                   code::kOutOfRange);
  }
  if (!in_range(block)) {
    object::Stat.PrintErrorMessage(2, "Block Pixel Coverage Threshold is out of range",
                                   code::kOutOfRange);
  }
  clip_coverage(input.fdata, output.getX(), output.getY(), single, block, output.fdata);
}

int depthclip_main(int argc, char** argv) {
  pixcore::FitsInputImage input(kInput, pixcore::kPixelFloat, pixcore::kOptionalQuiet);
  pixcore::FitsOutputImage output(kOutput, pixcore::kPixelFloat, pixcore::kRequired);
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "DQKPROC", "DEPTHCLIP",
                 "SET COVERAGE TO 0 IF IS SMALLER THEN THE THRESHOLD", "DQK", 1.0, kLog,
                 kAncillary);
  frametools::Parse_Input(input, output);
  require_input(input);
  Read_Input(input, output);
  Depthclip(input, output);
  frametools::Output(input, output);
  object::Stat.Exit();
  return 0;
}

}  // namespace depthclip
