// starblank's command-line table: its usage text and the options it knows.
#include "pixcore/tool_usage.h"
#include "pointsource/common/point_usage.h"
#include "pointsource/starblank/starblank.h"

namespace starblank {

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid and later calls share the same object.
const pixcore::ToolUsage& usage_table() {
  using namespace pixcore::usage;
  using namespace pointsource;
  // Groups and single entries are mixed here: column_usage, single_point_usage and closing_usage
  // supply whole groups, while grf_usage supplies one entry and needs its own braces. In the
  // kInputUse text kCopyData is already joined on, which leaves one %s for kCopyHeader.
  static const pixcore::ToolUsage table(join({
      {
          namelist_flag(),
          parameter(kImageList, kRequired),
          parameter(kPointImage, kOptional),
          point_table_usage(kPointTable, kSingleX, kSingleY),
          parameter(kBoxX, kRequired),
          parameter(kBoxY, kRequired),
          parameter(kRadius, kRequired),
          parameter(kBit, kRequired),
      },
      column_usage(kXColumn, kYColumn),
      {
          parameter(kPrefix, kOptional),
          parameter(kOutputList, kOptional),
          parameter(kTransformation, kRequired),
          with_default(kInputUse,
                       std::string("Optional, the options are %s(default) and ") + kCopyData,
                       kCopyHeader),
      },
      single_point_usage(kSingleX, kSingleY, kPointTable),
      {grf_usage(kGrf, kTransformation)},
      closing_usage(kLog, kAncillary, kRefined),
  }));
  return table;
}

}  // namespace starblank
