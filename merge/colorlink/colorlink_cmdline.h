// colorlink's command line: flags, each followed by a blank and its value;
// -i and -t take every following word that does not begin with "-".
#pragma once

#include "merge/colorlink/colorlink_files.h"

// parse_cmdln: echoes the command line, reads the flags into `cmd` and into
// the run settings project, dump_option and verbose_mode, and with
// verbose_mode > 0 lists the options found.
//   Given:    argc, argv  the program's arguments (program name first)
//   Returned: cmd         the files, counts and trace ids given
//   Result:   1 success, -1 success with warnings, 0 failure (message printed)
int parse_cmdln(int argc, const char* const* argv, ColorlinkCommand* cmd);

// print_cmdln_info: the usage text on standard output.
void print_cmdln_info();

// colorlink_name_fits: false, with the fatal message printed, when `name`
// is longer than kColorlinkMaxName characters.
bool colorlink_name_fits(const std::string& name);
