// stampcut's command-line table: its usage text and the options it knows.
#include "pixcore/tool_usage.h"
#include "pointsource/common/point_usage.h"
#include "pointsource/stampcut/stampcut.h"

namespace stampcut {

// The command-line table is built from grouped option descriptions on the first call and kept in a
// function-local static, so later calls return the same object and a caller may hold the
// reference. The groups are passed in a fixed order: inputs and sizes, columns, output prefixes
// and transformation, masks, single point, grf and closing options.
const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  using namespace pointsource;
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kImageList, kRequired),
          point_table_usage(kPointTable, kSingleX, kSingleY),
          parameter(kSizeX, kRequired),
          parameter(kSizeY, kRequired),
      },
      column_usage(kXColumn, kYColumn),
      {
          parameter(kCubePrefix, kOptional),
          parameter(kStackPrefix, kOptional),
          parameter(kTablePrefix, kOptional),
          parameter(kOutputList, kOptional),
          parameter(kTransformation, kRequired),
      },
      masks(kPMask, kPMaskValue, kNMasks, kMaskList, kMaskValue),
      single_point_usage(kSingleX, kSingleY, kPointTable),
      {grf_usage(kGrf, kTransformation)},
      closing_usage(kLog, kAncillary, kRefined),
  }));
  return table;
}

}  // namespace stampcut
