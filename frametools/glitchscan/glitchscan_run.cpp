// glitchscan's driver: set-up, the frame and its masks, the estimate and
// the detectors, then the mask with the frame's world coordinates.
#include <fitsio.h>

#include "frametools/common/parse_input.h"
#include "frametools/glitchscan/glitchscan.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"

namespace glitchscan {

using pixcore::object;

namespace {

// The world-coordinate keywords the mask takes from its frame, in order.
struct CopiedKey {
  // The type is the cfitsio code CopyKey is given; TFLOAT keywords reach the mask in single
  // precision, about 7 digits, while the two CTYPE names travel as text.
  const char* name;
  int type;
};
constexpr CopiedKey kCopiedKeys[] = {
    {"CDELT1", TFLOAT}, {"CDELT2", TFLOAT},  {"CROTA2", TFLOAT},  {"CD1_1", TFLOAT},
    {"CD1_2", TFLOAT},  {"CD2_1", TFLOAT},   {"CD2_2", TFLOAT},   {"CRPIX1", TFLOAT},
    {"CRPIX2", TFLOAT}, {"CTYPE1", TSTRING}, {"CTYPE2", TSTRING}, {"CRVAL1", TFLOAT},
    {"CRVAL2", TFLOAT},
};

// A switch cell that runs its step only when it holds exactly 1.
bool requested(char const** descriptor, object* owner) {
  // A missing cell and any value other than 1, such as 0 or 2, leave the step off. The owner is
  // the detector whose switch is being read.
  pixcore::ListElement<int> cell(descriptor);
  cell.Parse(owner);
  return cell.have_value && cell.value == 1;
}

void echo_estimate(double mean, double sigma) {
  // The estimate is echoed even when both detectors are off, and before either adds its
  // parameters, so it precedes them in the header.
  pixcore::ListElement<double> average(kImageAverage);
  average.set_value(mean);
  object::Stat.list.Add(&average, pixcore::kTypeDouble);
  pixcore::ListElement<double> spread(kImageSigma);
  spread.set_value(sigma);
  object::Stat.list.Add(&spread, pixcore::kTypeDouble);
}

}  // namespace

void Read_Input(pixcore::FitsInputImage& frame, pixcore::FitsOutputImage& mask) {
  frame.Open("r");
  frame.ReadImage();
  frame.OverlayMask(kMask, kMaskValue, kNMasks);
  mask.Allocate(frame.getX(), frame.getY());
  // The detectors only OR bits into this buffer, so it has to start as zeros.
  short zero = 0;
  mask.SetData(&zero);
}

void DetectInstrumentArtifacts(pixcore::FitsInputImage& frame, pixcore::FitsOutputImage& mask) {
  double mean = 0.0, sigma = 0.0;
  // Pixels that are NaN do not enter the estimate. Both detectors then share this one mean and
  // sigma.
  GetBetterThreshold(frame.fdata, frame.getX() * frame.getY(), &mean, &sigma);
  echo_estimate(mean, sigma);
  ColumnPullup columns(kColumnPullupBit, kColumnPullupThreshold, kMinLinePortion);
  MuxBleed bleed(kMuxBleedBit, kMinFlux, kBottomMuxBleedThreshold, kTopMuxBleedThreshold,
                 kMaxBleedMinLinePortion);
  // Parse runs only behind the switch, so a missing threshold ends the run only for a detector
  // that was asked for. Fix has to come before the echo, which reports the count it stores.
  if (requested(kDoColumnPullup, &columns)) {
    columns.Parse();
    columns.Fix(frame, mask, mean, sigma);
    columns.AddParameterToOutputList();
  }
  if (requested(kDoMuxBleed, &bleed)) {
    bleed.Parse();
    bleed.Fix(frame, mask, mean, sigma);
    bleed.AddParameterToOutputList();
  }
}

void Output(pixcore::FitsOutputImage& mask, pixcore::FitsInputImage& frame) {
  // The mask is opened only after the detectors have finished, so a fatal parameter error leaves
  // an older mask file as it was.
  if (mask.Open("w") != 0) return;
  mask.WriteStdKeywords();
  for (const CopiedKey& key : kCopiedKeys) mask.CopyKey(frame, key.name, key.type);
  mask.WriteGeneral();
  mask.WriteImage();
  mask.WriteParameterList();
  mask.Close();
}

int glitchscan_main(int argc, char** argv) {
  pixcore::FitsInputImage frame(kInput, pixcore::kPixelFloat, pixcore::kRequired);
  pixcore::FitsOutputImage mask(kOutputMask, pixcore::kPixelByte, pixcore::kRequired);
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "GZKPROC", "GLITCHSCAN", "DETECT INSTRUMENT ARTIFACTS", "GZK", 1.2,
                 kLog, kAncillary);
  frametools::Parse_Input(frame, mask);
  Read_Input(frame, mask);
  DetectInstrumentArtifacts(frame, mask);
  Output(mask, frame);
  object::Stat.Exit();
  return 0;
}

}  // namespace glitchscan
