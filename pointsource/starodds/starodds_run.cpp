// starodds' driver: set-up, parameters, inputs, kernel, the probability
// computation, the filtered image, the zero background and the outputs.
#include <ctime>
#include <memory>

#include "pixcore/fits_output_image.h"
#include "pixcore/float_input_image.h"
#include "pixcore/image_dispatch.h"
#include "pixcore/masks.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"
#include "pointsource/starodds/starodds.h"

namespace starodds {

using pixcore::object;

namespace {

// An optional output becomes required once it is named.
void parse_output(pixcore::FitsOutputImage& output) {
  output.Parse();
  if (output.filename->have_value) output.MakeEssential();
}

// The world-coordinate keywords the maps take from the input, with the
// types they are copied in: single-precision floats, the CTYPEs as strings.
struct CopiedKey {
  const char* name;
  int type;
};
constexpr CopiedKey kCopiedKeys[] = {
    {"CDELT1", TFLOAT}, {"CDELT2", TFLOAT},   {"CROTA2", TFLOAT},   {"CD1_1", TFLOAT},
    {"CD1_2", TFLOAT},  {"CD2_1", TFLOAT},    {"CD2_2", TFLOAT},    {"CRPIX1", TFLOAT},
    {"CRPIX2", TFLOAT}, {"CTYPE1", TSTRING},  {"CTYPE2", TSTRING},  {"CRVAL1", TFLOAT},
    {"CRVAL2", TFLOAT}, {"OFFSET_X", TFLOAT}, {"OFFSET_Y", TFLOAT},
};

// One map, when named: its header with the input's world coordinates and
// an empty BUNIT whose comment says what the map holds.
void write_map(pixcore::FloatInputImage& input, pixcore::FitsOutputImage& map,
               const char* unit_comment) {
  if (map.essential == 0) return;
  map.Open("w");
  map.WriteStdKeywords();
  for (const CopiedKey& key : kCopiedKeys) map.CopyKey(input, key.name, key.type);
  map.WriteGeneral();
  char empty[] = "";
  map.UpdateKey("BUNIT", unit_comment, empty, TSTRING);
  map.WriteImage();
  map.WriteParameterList();
  map.Close();
}

}  // namespace

void Parse_Input(pixcore::FloatInputImage& input, pixcore::FitsOutputImage& map,
                 pixcore::FitsOutputImage& filtered, pixcore::InputImage& prf_input,
                 pixcore::SigmaMask& weights, Process& process) {
  process.Parse();
  input.Parse();
  parse_output(map);
  parse_output(filtered);
  weights.Parse();
  prf_input.Parse();
}

void Read_Input(pixcore::FloatInputImage& input, pixcore::FitsOutputImage& map,
                pixcore::FitsOutputImage& filtered, pixcore::SigmaMask& weights, Process& process) {
  input.Open("r");
  input.ReadImage();
  const int nx = input.getX(), ny = input.getY();
  map.CopyImage(input);
  if (filtered.essential != 0) filtered.Allocate(nx, ny);
  if (process.InternalNoise()) {
    weights.Allocate(nx, ny);
    float one = 1.0f;
    weights.SetData(&one);
  } else if (weights.Open("r") == 0) {
    weights.ReadImage();
    if (!weights.SameSize(input)) {
      object::Stat.PrintErrorMessage(&weights, "input image and Sigma are of different sizes",
                                     code::kSigmaSize);
    }
    weights.Convert();
  }
  // Without an uncertainty image the weights hold no pixels, which the
  // overlay refuses: external_noise needs Sigma_Filename.
  weights.OverlayMask(kMask, kMaskValue, kNMasks);
  weights.OverlayImage(input);
  input.ValidateInput();
  process.AddParameterToOutputList();
}

void Output_to_Image(pixcore::FloatInputImage& input, pixcore::FitsOutputImage& map,
                     pixcore::FitsOutputImage& filtered, pixcore::OutputImage& kernel) {
  if (kernel.Open("w") == 0) {
    kernel.WriteAll();
    kernel.Close();
  }
  write_map(input, map, "Probability");
  write_map(input, filtered, "Filtered image");
}

int starodds_main(int argc, char** argv) {
  std::clock();
  pixcore::FloatInputImage input(kInput, pixcore::kRequired);
  pixcore::FitsOutputImage map(kMapOutput, pixcore::kPixelFloat, pixcore::kOptionalQuiet);
  pixcore::FitsOutputImage filtered(kFilteredOutput, pixcore::kPixelFloat, pixcore::kOptionalQuiet);
  pixcore::SigmaMask weights(kSigma, pixcore::kOptionalFatal);
  pixcore::InputImage prf_input(kPrfInput, pixcore::kPixelFloat, pixcore::kRequired);
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "SODPROC", "STARODDS", "Point Source Probability", "SOD", 2.3, kLog,
                 kAncillary);
  Process process(kMode, kNoiseType, kApriori, kZeroBack, kOption);
  Parse_Input(input, map, filtered, prf_input, weights, process);
  Read_Input(input, map, filtered, weights, process);
  pixcore::OutputImage* kernel = nullptr;
  Read_PRF(prf_input, &kernel, process);
  const std::unique_ptr<pixcore::OutputImage> kernel_owner(kernel);
  ComputeResults(input, map, *kernel, weights, process);
  Filter(map, filtered, input, process);
  ZeroMean(map, process);
  Output_to_Image(input, map, filtered, *kernel);
  object::Stat.Exit();
  return 0;
}

}  // namespace starodds
