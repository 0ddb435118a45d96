// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options flat does not know.
#include "frametools/flat/flat.h"
#include "pixcore/namelist.h"
#include "pixcore/tool_usage.h"

PIXCORE_USAGE_HOOKS(flat::usage_table())
