// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options starodds does not know.
#include "pixcore/namelist.h"
#include "pixcore/tool_usage.h"
#include "pointsource/starodds/starodds.h"

PIXCORE_USAGE_HOOKS(starodds::usage_table())
