// starfit's command-line table: its usage text and the options it knows.
#include "pixcore/tool_usage.h"
#include "starfit/descriptors.h"
#include "starfit/run_state.h"

namespace starfit {

namespace {

using namespace pixcore::usage;

// Each of these five texts serves two entries, so an edit here changes the usage text of both.
constexpr const char* kFitArea = "Optional, alternative is ; should be odd";
constexpr const char* kShift =
    "Optional for user detection table, to identify sources near the edge";
constexpr const char* kResample = "Namelist or required is PRF IS used";
// The default is written out as text, here and in kSnrZero, so a change to the value the run uses
// has to be repeated by hand.
constexpr const char* kDefaultZero = "Optional, default is 0";
constexpr const char* kSnrZero = "Optional for new SNR, def=0.0";

// From -n to the mask value: the search, the inputs and the PRF table.
std::vector<pixcore::UsageEntry> input_entries() {
  // masks() returns a list of its own, so join is needed to append its entries to the braced
  // group. Entries stay in the order written, which puts the mask options after the PRF ones. Each
  // label is a descriptor array whose element 1 is the option name, as the tile-link line in
  // run_entries shows by printing it after the dash.
  return join({
      {
          namelist_flag(),
          parameter(FittingAreaXLabel, kFitArea),
          parameter(FittingAreaYLabel, kFitArea),
          parameter(UserInputLabel, "Optional, detection table is input by user"),
          parameter(AngularDistanceLabel,
                    "Optional for user detection table, to set the angular seperation for nearby "
                    "sources"),
          parameter(MaxShiftXLabel, kShift),
          parameter(MaxShiftYLabel, kShift),
          parameter(MaxNumberPSLabel, "(Optional, the default is 2"),
          parameter(ChiThresholdLabel, "(Optional, the default is 1"),
          parameter(ImageListLabel, kRequired),
          parameter(InDetectLabel, kRequired),
          parameter(OutExtractLabel, kRequired),
          parameter(PRFMapLabel, "Namelist or requiredif PRF is used"),
          parameter(PRFResampleXLabel, kResample),
          parameter(PRFResampleYLabel, kResample),
      },
      masks(PMaskLabel, PMaskValueLabel, NMasksLabel, MaskListLabel, MaskValueLabel),
  });
}

// From the input type to the signal-to-noise estimate.
std::vector<pixcore::UsageEntry> run_entries() {
  // A single braced list is enough here, since each helper yields one entry. The tile-link entry
  // is formatted by hand because its explanation takes two lines; its two %s take element 1 and
  // then element 0 of the label, the reverse of array order. The two iteration limits fill %d from
  // their constants, so that a constant of 100 would read "default is 100" and the text follows a
  // change. Defaults spelled out in words, such as 0.9 for the correlation threshold, do not.
  return {
      parameter(
          InputTypeLabel,
          "Namelist or required, \n               choices are 'tile_map','tile_link','image_list'"),
      parameter(TileMapLabel, "Namelist or required, for input_type = 'tile_map'"),
      line(TilelinkLabel,
           format("       -%s %s \n         (Namelist or required for input_type =  'tile_link'\n"
                  "         optional for input_type = 'image_list' and 'tile_map')\n",
                  TilelinkLabel[1], TilelinkLabel[0])),
      parameter(GRFLabel, "Required if "),
      parameter(SigmaListLabel, kOptional),
      parameter(NoiseLabel, "Optional, if SNR is desired, either this or the following"),
      parameter(NoiseListLabel, "Optional, if SNR is desired"),
      parameter(MarginalImagesLabel, kDefaultZero),
      parameter(NEdgeLabel, kDefaultZero),
      with_default(MaxNIterationLabel, "Optional, default is %d", kDefaultNmax),
      with_default(MaxNSuccessIterationLabel, "Optional, default is %d", kDefaultNmaxSuccess),
      parameter(GainCorrectionLabel, kOptional),
      parameter(OutTilelinkLabel, kOptional),
      parameter(QaLabel, kOptional),
      parameter(LogLabel, kOptional),
      parameter(AncillaryLabel, kOptional),
      parameter(OutputRaDecLabel, kOptional),
      parameter(RhoMaxLabel, "Optional, threshold for correlation coeffs default is 0.9"),
      parameter(BackgroundFitLabel, kOptional),
      parameter(UseRefinedPointingLabel, kOptional),
      parameter(BadMaskListLabel, kOptional),
      parameter(BadImagesMapLabel, kOptional),
      parameter(ChiOutlierThresholdLabel, kOptional),
      parameter(DeblendDitherPixelFractionLabel, kOptional),
      parameter(DitherPixelFractionLabel, kOptional),
      parameter(DitherFluxFractionLabel, kOptional),
      parameter(SimplexNewFtolLabel, kOptional),
      parameter(SimplexDeltaLabel, kOptional),
      parameter(MinimizeFtolLabel, kOptional),
      parameter(MinimizeFtolSuccessLabel, kOptional),
      parameter(NormalizationRadiusLabel, kOptional),
      parameter(UsePhoterrLabel, "Optional for new SNR, default is 0"),
      parameter(GainForSnrLabel, "Optional for new SNR, req. if use=2 or 3, def=1.0"),
      parameter(AvgBkgForSnrLabel, kSnrZero),
      parameter(ReadnoiseForSnrLabel, kSnrZero),
      parameter(CoverageMapLabel, kOptional),
      parameter(TileCovListLabel, kOptional),
  };
}

// The switches after the parameters, and the options read but not shown.
std::vector<pixcore::UsageEntry> closing_entries() {
  // The -random line is tied to its label, while the -radec line is text alone and names no
  // descriptor; OutputRaDecLabel has its own entry in run_entries. The hidden entries keep their
  // options known to the table, so removing one would make a valid option draw the warning about
  // unknown options.
  return join({
      {
          line(RandomFitLabel, "       -random  (Optional:makes fitting start truly random) \n"),
          line("       -radec  (Optional:output Ra and Dec along with x and y) \n"),
      },
      closing_flags(),
      // Read by the run but not shown in the usage text.
      {hidden(ModeLabel), hidden(Chi2ImprovementLabel), hidden(PSFMapLabel)},
  });
}

}  // namespace

// An option the run reads needs an entry in one of the three lists, hidden or shown, to count as
// known.
const pixcore::ToolUsage& usage_table() {
  // Built once, on the first call, and kept until the program ends, so callers may hold the
  // reference. The order of the three lists is the order of the entries in the table.
  static const pixcore::ToolUsage table(join({input_entries(), run_entries(), closing_entries()}));
  return table;
}

}  // namespace starfit
