// refgrid's namelist: the section "&REFGRIDIN" of a pipeline-dialect
// namelist file, items cut at commas, the command line taking precedence.
#pragma once

#include <string>

#include "frames/refgrid/refgrid_types.h"

// read_namelist: fills the parameters that are still unset from the
// "&REFGRIDIN" section of the file; a key whose parameter is already set
// (by the command line or an earlier item) is ignored with a warning.
//   Given:    fname  namelist file name
//   Returned: p      parameters set by the namelist
//   Result:   1 success, -1 success with warnings, 0 failure (message printed)
int read_namelist(const std::string& fname, RefgridParams* p);
