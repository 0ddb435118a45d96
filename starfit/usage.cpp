// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options starfit does not know.
#include <cstdio>
#include <cstring>

#include "pixcore/namelist.h"
#include "pixcore/utilities.h"
#include "starfit/descriptors.h"
#include "starfit/run_state.h"

namespace {

using namespace starfit;

enum class Form {
  kNote,          // -option key note
  kDefaultNote,   // "(Optional, default is N)" with the current default N
  kMaskList,      // numbered list, "# runs from 1 to N_Masks"
  kMaskValue,     // numbered value, "Required for each Mask_Filename_List_#"
  kInputType,     // the note continues with the choices on a line of its own
  kTilelink,      // the note stands on two lines of its own
};

struct UsageEntry {
  char const** descriptor;
  Form form;
  const char* note;
  const int* default_value;  // kDefaultNote only
};

constexpr const char* kOptional = "(Optional)";
constexpr const char* kFitArea = "(Optional, alternative is ; should be odd)";
constexpr const char* kShift = "(Optional for user detection table, to identify sources near the edge)";
constexpr const char* kRequired = "(Namelist or required)";
constexpr const char* kResample = "(Namelist or required is PRF IS used)";
constexpr const char* kDefaultZero = "(Optional, default is 0)";
constexpr const char* kSnrZero = "(Optional for new SNR, def=0.0)";

const UsageEntry kUsage[] = {
    {FittingAreaXLabel, Form::kNote, kFitArea, nullptr},
    {FittingAreaYLabel, Form::kNote, kFitArea, nullptr},
    {UserInputLabel, Form::kNote, "(Optional, detection table is input by user)", nullptr},
    {AngularDistanceLabel, Form::kNote,
     "(Optional for user detection table, to set the angular seperation for nearby sources)", nullptr},
    {MaxShiftXLabel, Form::kNote, kShift, nullptr},
    {MaxShiftYLabel, Form::kNote, kShift, nullptr},
    {MaxNumberPSLabel, Form::kNote, "((Optional, the default is 2)", nullptr},
    {ChiThresholdLabel, Form::kNote, "((Optional, the default is 1)", nullptr},
    {ImageListLabel, Form::kNote, kRequired, nullptr},
    {InDetectLabel, Form::kNote, kRequired, nullptr},
    {OutExtractLabel, Form::kNote, kRequired, nullptr},
    {PRFMapLabel, Form::kNote, "(Namelist or requiredif PRF is used)", nullptr},
    {PRFResampleXLabel, Form::kNote, kResample, nullptr},
    {PRFResampleYLabel, Form::kNote, kResample, nullptr},
    {PMaskLabel, Form::kNote, kOptional, nullptr},
    {PMaskValueLabel, Form::kNote, "(Namelist or required if P-mask file is given)", nullptr},
    {NMasksLabel, Form::kNote, "(Optional, doesnot include PMask)", nullptr},
    {MaskListLabel, Form::kMaskList, nullptr, nullptr},
    {MaskValueLabel, Form::kMaskValue, nullptr, nullptr},
    {InputTypeLabel, Form::kInputType, "(Namelist or required, ", nullptr},
    {TileMapLabel, Form::kNote, "(Namelist or required, for input_type = 'tile_map')", nullptr},
    {TilelinkLabel, Form::kTilelink, nullptr, nullptr},
    {GRFLabel, Form::kNote, "(Required if )", nullptr},
    {SigmaListLabel, Form::kNote, kOptional, nullptr},
    {NoiseLabel, Form::kNote, "(Optional, if SNR is desired, either this or the following)", nullptr},
    {NoiseListLabel, Form::kNote, "(Optional, if SNR is desired)", nullptr},
    {MarginalImagesLabel, Form::kNote, kDefaultZero, nullptr},
    {NEdgeLabel, Form::kNote, kDefaultZero, nullptr},
    {MaxNIterationLabel, Form::kDefaultNote, nullptr, &NMAX},
    {MaxNSuccessIterationLabel, Form::kDefaultNote, nullptr, &NMAX_SUCCESS},
    {GainCorrectionLabel, Form::kNote, kOptional, nullptr},
    {OutTilelinkLabel, Form::kNote, kOptional, nullptr},
    {QaLabel, Form::kNote, kOptional, nullptr},
    {LogLabel, Form::kNote, kOptional, nullptr},
    {AncillaryLabel, Form::kNote, kOptional, nullptr},
    {OutputRaDecLabel, Form::kNote, kOptional, nullptr},
    {RhoMaxLabel, Form::kNote, "(Optional, threshold for correlation coeffs default is 0.9)", nullptr},
    {BackgroundFitLabel, Form::kNote, kOptional, nullptr},
    {UseRefinedPointingLabel, Form::kNote, kOptional, nullptr},
    {BadMaskListLabel, Form::kNote, kOptional, nullptr},
    {BadImagesMapLabel, Form::kNote, kOptional, nullptr},
    {ChiOutlierThresholdLabel, Form::kNote, kOptional, nullptr},
    {DeblendDitherPixelFractionLabel, Form::kNote, kOptional, nullptr},
    {DitherPixelFractionLabel, Form::kNote, kOptional, nullptr},
    {DitherFluxFractionLabel, Form::kNote, kOptional, nullptr},
    {SimplexNewFtolLabel, Form::kNote, kOptional, nullptr},
    {SimplexDeltaLabel, Form::kNote, kOptional, nullptr},
    {MinimizeFtolLabel, Form::kNote, kOptional, nullptr},
    {MinimizeFtolSuccessLabel, Form::kNote, kOptional, nullptr},
    {NormalizationRadiusLabel, Form::kNote, kOptional, nullptr},
    {UsePhoterrLabel, Form::kNote, "(Optional for new SNR, default is 0)", nullptr},
    {GainForSnrLabel, Form::kNote, "(Optional for new SNR, req. if use=2 or 3, def=1.0)", nullptr},
    {AvgBkgForSnrLabel, Form::kNote, kSnrZero, nullptr},
    {ReadnoiseForSnrLabel, Form::kNote, kSnrZero, nullptr},
    {CoverageMapLabel, Form::kNote, kOptional, nullptr},
    {TileCovListLabel, Form::kNote, kOptional, nullptr},
};

void print_entry(const UsageEntry& e) {
  const char* option = e.descriptor[1];
  const char* key = e.descriptor[0];
  switch (e.form) {
    case Form::kNote:
      std::printf("       -%s %s %s\n", option, key, e.note);
      return;
    case Form::kDefaultNote:
      std::printf("       -%s %s (Optional, default is %d)\n", option, key, *e.default_value);
      return;
    case Form::kMaskList:
      std::printf("       -%s# %s# (# runs from 1 to %s)\n", option, key, NMasksLabel[0]);
      return;
    case Form::kMaskValue:
      std::printf("       -%s# %s# (Required for each %s#)\n", option, key, MaskListLabel[0]);
      return;
    case Form::kInputType:
      std::printf("       -%s %s %s\n", option, key, e.note);
      std::printf("               choices are 'tile_map','tile_link','image_list')\n");
      return;
    case Form::kTilelink:
      std::printf("       -%s %s \n ", option, key);
      std::printf("        (Namelist or required for input_type =  'tile_link'\n");
      std::printf("         optional for input_type = 'image_list' and 'tile_map')\n");
      return;
  }
}

// Every option of starfit's parameters is known (the numbered mask lists
// and values only with their number), and so are -n, -v, -vv and -d.
bool known_option(const char* name) {
  if (pixcore::mystrcmp(name, MaskListLabel[1]) == 0) return true;
  if (pixcore::mystrcmp(name, MaskValueLabel[1]) == 0) return true;
  for (const char* flag : {"n", "v", "vv", "d"}) {
    if (std::strcmp(name, flag) == 0) return true;
  }
  for (int k = 0; k < kDescriptorCount; ++k) {
    char const** d = kAllDescriptors[k];
    if (d == MaskListLabel || d == MaskValueLabel) continue;
    if (std::strcmp(name, d[1]) == 0) return true;
  }
  return false;
}

}  // namespace

void USAGE() {
  std::printf("       -n <input_namelist_fname> (Optional)\n");
  for (const UsageEntry& e : kUsage) print_entry(e);
  std::printf("       -random  (Optional:makes fitting start truly random) \n");
  std::printf("       -radec  (Optional:output Ra and Dec along with x and y) \n");
  std::printf("       -d  (prints debug statements) \n");
  std::printf("       -v  (verbose output)          \n");
  std::printf("       -vv (superverbose output)\n\n");
}

void CheckForUnknownArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr || argv[i][0] != '-') continue;
    if (!known_option(argv[i] + 1)) {
      std::printf("argument on the command line \"%s\" is not known\n", argv[i]);
    }
  }
}
