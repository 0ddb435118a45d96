// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options respbuild does not know.
#include "pixcore/namelist.h"
#include "pixcore/tool_usage.h"
#include "pointsource/respbuild/respbuild.h"

PIXCORE_USAGE_HOOKS(respbuild::usage_table())
