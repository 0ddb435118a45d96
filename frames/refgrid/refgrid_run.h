// refgrid's run sequence: banner, options, namelist, defaults, axis types,
// multi-frame table, derivation and GRF table, closing date line.
#pragma once

#include "frames/refgrid/refgrid_types.h"

// refgrid_main: runs refgrid with the program's arguments.
//   Result: the exit status: 0 success, 32 success with warnings, 64 failure
int refgrid_main(int argc, const char* const* argv);

// refgrid_apply_defaults: gives every still-unset parameter its default.
void refgrid_apply_defaults(RefgridParams* p);
