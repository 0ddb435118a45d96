// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options cellspan does not know.
#include "frametools/cellspan/cellspan.h"
#include "pixcore/namelist.h"
#include "pixcore/tool_usage.h"

PIXCORE_USAGE_HOOKS(cellspan::usage_table())
