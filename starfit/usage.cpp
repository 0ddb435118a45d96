// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options starfit does not know.
#include "pixcore/namelist.h"
#include "pixcore/tool_usage.h"
#include "starfit/descriptors.h"

PIXCORE_USAGE_HOOKS(starfit::usage_table())
