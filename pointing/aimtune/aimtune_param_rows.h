// aimtune's parameters as rows of the module kit: namelist key, option,
// field, default, range with its out-of-range message, and echo line.
// aimtune reads its namelist and options with readers of its own (its
// options are told apart by their third letter within a family, and its
// names are std::string), but the values, the range checks and the echo
// all come from these rows.
#pragma once

#include "pointing/aimtune/aimtune.h"
#include "support/module/module_params.h"

// The rows; the number rows in the order of the range checks.
ModuleParams aimtune_param_rows();

// The records the rows write into.
inline ModuleRecords aimtune_records(AimtuneParams* params, AimtuneFiles* files) {
  return module_records(params, files);
}

// Whether a row's range is checked only in absolute mode.
bool aimtune_absolute_only(const ModuleParam& row);

// The row whose option the argument selects, or null.
const ModuleParam* aimtune_option_row(const char* argument);
