// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options hitflag does not know.
#include "frametools/hitflag/hitflag.h"
#include "pixcore/namelist.h"
#include "pixcore/tool_usage.h"

PIXCORE_USAGE_HOOKS(hitflag::usage_table())
