// respbuild's command-line table: its usage text and the options it knows.
#include "pixcore/tool_usage.h"
#include "pointsource/respbuild/respbuild.h"

namespace respbuild {

// The table is a function-local static: the first call builds it, and later calls return a
// reference to the same object, which therefore outlives any caller.
const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  // The conversion in each text has to suit the default passed along with it: %f goes with doubles
  // such as 3.0 or -0.5, %d with whole numbers such as 8. The flux column has a text of its own
  // with %s, because its default is a name.
  constexpr const char* kReal = "Optional, the default is %f";
  constexpr const char* kWhole = "Optional, the default is %d";
  // Two groups are joined in this order: respbuild's own parameters, among them the hidden ones,
  // then the closing flags that come from the class library.
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kImageList, kRequired),
          parameter(kPrfFile, kRequired),
          parameter(kSigmaFile, kOptional),
          parameter(kCoverageFile, kOptional),
          parameter(kStarFile, kOptional),
          parameter(kFitStatFile, kOptional),
          parameter(kStatusList, kOptional),
          parameter(kResampleX, "Namelist or required "),
          parameter(kResampleY, "Namelist or required "),
          with_default(kOutlierThreshold, kReal, 3.0),
          with_default(kAlpha, kReal, -0.5),
          parameter(kFluxList, kOptional),
          with_default(kMaxRatioOutliers, kReal, 0.1),
          parameter(kMaxNumberOutliers, kOptional),
          with_default(kFluxColumn, "optional, default is %s", "flux"),
          with_default(kMinReplacementPixels, kWhole, 8),
          with_default(kRejectNaNs, kWhole, 0),
          with_default(kMinOutlierOverlap, kReal, 0.5),
          with_default(kFitSeed, kWhole, 0),
          with_default(kZeroEdge, kWhole, 0),
          with_default(kFitX, kWhole, 5),
          with_default(kFitY, kWhole, 5),
          with_default(kCenterBoxX, kWhole, 7),
          with_default(kCenterBoxY, kWhole, 7),
          with_default(kReflux, kWhole, 1),
          parameter(kLog, kOptional),
          parameter(kAncillary, kOptional),
          // Read as the least output grid; not shown, but known, so that
          // giving them draws no warning.
          hidden(kPrfX),
          hidden(kPrfY),
      },
      closing_flags(),
  }));
  return table;
}

}  // namespace respbuild
