// refgrid's command line: options in pairs, "-x value", the second
// character of the option word alone choosing the option.
#pragma once

#include "frames/refgrid/refgrid_types.h"

// parse_cmdln: reads the option pairs into the parameters that are still
// unset. Prints the command line first, warnings for repeated options and
// rejected values, and at verbosity 1 or more a summary of what was found.
//   Given:    argc, argv  the program's arguments (program name first)
//   Returned: p           parameters set by the options
//   Result:   1 success, -1 success with warnings, 0 failure (message printed)
int parse_cmdln(int argc, const char* const* argv, RefgridParams* p);

// print_cmdln_info: prints the usage text on standard output.
void print_cmdln_info();
