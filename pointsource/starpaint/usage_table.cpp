// starpaint's command-line table: its usage text and the options it knows.
#include "pixcore/tool_usage.h"
#include "pointsource/common/point_usage.h"
#include "pointsource/starpaint/starpaint.h"

namespace starpaint {

namespace {

using namespace pixcore::usage;

// The inputs: the stamp size, the frames and the sources with their PRF.
std::vector<pixcore::UsageEntry> input_entries() {
  return join({
      {
          namelist_flag(),
          parameter(kStampX, "Optional, alternative is the full PRF size; should be odd"),
          parameter(kStampY, "same as above"),
          parameter(kTemplate, format("Namelist or required if %s is not given", kImageList[0])),
          parameter(kImageList, format("Namelist or required if %s is not given", kTemplate[0])),
          parameter(kUncertaintyList,
                    "Optionally, if the ratio of pointless/uncertainty is required"),
          parameter(kSourceTable, kRequired),
          parameter(kPrfMap, kRequired),
      },
      pointsource::column_usage(kXColumn, kYColumn),
      {
          parameter(kOuterRadius, "optional"),
          parameter(kHoleRadius, "optional, default is 0"),
          parameter(kNormRadius, kOptional),
          with_default(kFluxColumn, "optional, default is %s", kDefaultFluxColumn),
          with_default(kBackgroundColumn, "optional, default is %s", kDefaultBackgroundColumn),
          parameter(kResampleY, "Namelist or required is PRF IS used"),
      },
  });
}

// The outputs, the noise, the coordinates and the switches.
std::vector<pixcore::UsageEntry> output_entries() {
  const std::string needs_sigma = format("Required if %s is set.", kSigmaPrefix[0]);
  return join({
      {
          parameter(kModelPrefix, kOptional),
          parameter(kPointlessPrefix, kOptional),
          parameter(kAddedPrefix, kOptional),
          parameter(kRatioPrefix, kOptional),
          parameter(kSigmaPrefix, kOptional),
          parameter(kGain, needs_sigma),
          parameter(kReadNoise, needs_sigma),
          parameter(kRaDec, "Optional, the default is 0, not set"),
          line("       The choice are 1(radec), 0(use grf), 2(pixel coordinates without "
               "conversion)\n"),
          parameter(kAddBackground, kOptional),
          parameter(kGrf, format("Required if %s is not set.", kRaDec[0])),
      },
      pointsource::closing_usage(kLog, kAncillary, kRefined),
      {
          with_default(kAddNoise, "optional, default is %d", kDefaultAddPoissonNoise),
          with_default(kPointingUnc, "optional, default is %f", kDefaultPointingUnc),
          // Read by the PRF table but not shown in the usage text.
          hidden(kResampleX),
      },
  });
}

}  // namespace

// starpaint's warning about an unknown option ends with an empty line.
const pixcore::ToolUsage& usage_table() {
  static const pixcore::ToolUsage table(join({input_entries(), output_entries()}), "\n\n");
  return table;
}

}  // namespace starpaint
