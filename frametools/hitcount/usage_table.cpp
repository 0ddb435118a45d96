// hitcount's command-line table: its usage text and the options it knows.
#include "frametools/hitcount/hitcount.h"
#include "pixcore/tool_usage.h"

namespace hitcount {

namespace {

// The note is built from output[0], the first string of the other option's descriptor:
// needed_for(kRHNBins, kRHEnergyTable) names kRHEnergyTable[0]. The usage text thus follows a
// change to that descriptor, and output must point to at least one string.
pixcore::UsageEntry needed_for(char const** descriptor, char const** output) {
  return pixcore::usage::parameter(
      descriptor, pixcore::usage::format("Optional,needed for %s output", output[0]));
}

}  // namespace

const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and later calls do no formatting. The language runs this construction once even if several
  // threads call together. closing_flags() is passed to join after the tool's own entries.
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kMaskList, kRequired),
          parameter(kImageList, format("Optional,needed for %s and/or %s output",
                                       kRHEnergyTable[0], kPixelEnergyTable[0])),
          parameter(kStatTable, kRequired),
          parameter(kRHSizeTable, kRequired),
          parameter(kBitPattern, kRequired),
          parameter(kRHEnergyVSSizeTable, kOptional),
          parameter(kRHEnergyTable, kOptional),
          parameter(kPixelEnergyTable, kOptional),
          needed_for(kRHNBins, kRHEnergyTable),
          needed_for(kRHMaxEnergy, kRHEnergyTable),
          needed_for(kRHMinEnergy, kRHEnergyTable),
          needed_for(kPixelNBins, kPixelEnergyTable),
          needed_for(kPixelMaxEnergy, kPixelEnergyTable),
          needed_for(kPixelMinEnergy, kPixelEnergyTable),
          parameter(kPixelFrameTable, kOptional),
          parameter(kLog, kOptional),
          parameter(kAncillary, kOptional),
          with_default(kNeighborType, "Optional, the choices are %s (default) and sides_and_corners",
                       frametools::kSidesOnly),
      },
      closing_flags(),
  }));
  return table;
}

}  // namespace hitcount
