// The base decode tables of the outlier and co-addition modules: the run
// frame's tables (run_frame_codes.h) with the differences this family
// shares. Each module's table is this base with its own differences
// (code_rows_with_changes, module_codes.h).
#pragma once

#include "support/module/module_codes.h"

const CodeTable& mosaic_functions();
const CodeTable& mosaic_messages();
