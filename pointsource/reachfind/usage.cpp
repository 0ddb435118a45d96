// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options reachfind does not know.
#include "pixcore/namelist.h"
#include "pixcore/tool_usage.h"
#include "pointsource/reachfind/reachfind.h"

PIXCORE_USAGE_HOOKS(reachfind::usage_table())
