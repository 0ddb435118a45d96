// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options framecalc does not know.
#include "frametools/framecalc/framecalc.h"
#include "pixcore/namelist.h"
#include "pixcore/tool_usage.h"

PIXCORE_USAGE_HOOKS(framecalc::usage_table())
