// List files of the pipeline modules: text files with one file name a
// line, or a single FITS image named in place of a list.
#pragma once

#include <string>
#include <vector>

#include "support/module/module_kit.h"

// Longest name a module's 256-character name buffer holds.
constexpr std::size_t kModuleNameMax = 255;

// module_is_fits_name: true when the text after the last '.' of name is
// exactly "fits" (case-sensitive: "x.FITS" and "x.fits.gz" are lists).
bool module_is_fits_name(const char* name);

// module_names_from_text: the names of a list file's text. Lines are read
// as through a 256-character buffer: a line of more than 255 characters
// gives several names of at most 255; each line loses its end as
// spec.list_line_end says; an empty line is an empty name; text after the
// last newline is a last line.
std::vector<std::string> module_names_from_text(const ModuleSpec& spec, const std::string& text);

// module_first_long_line: the 1-based number of the first line of `text`
// that holds more than 255 characters before its line end; 0 when none.
std::size_t module_first_long_line(const std::string& text);

// What the names of a list file are to the run.
enum class ListNames {
  kInputs,   // files it reads: no output of the run may replace one
  kOutputs,  // files it writes: a rerun replaces its own older outputs
};

// module_read_list: opens list file `path` and reads its names. The list
// itself is recorded as an input of the run (support/output), so that no
// output of the run replaces it; so are the names it holds when `role` is
// kInputs.
//   Result: true and *names filled; false with status->code set:
//     list function | 0x11 and " get_list : cannot open file: %s\n" when it
//     cannot be opened; list function | 0x12 and " get_list : cannot read
//     file: %s\n" when it is no regular file (a folder, a pipe, a device;
//     refused before it is opened) or a read fails; list function | 0x71
//     and "get_flist: Error: memory allocation error\n" when memory runs
//     out; with spec.long_list_line kRefuse, list function | 0x12 and
//     "get_flist: line %d of list %s is longer than 255 characters\n" for
//     the first such line.
bool module_read_list(const ModuleSpec& spec, const char* path, ListNames role,
                      std::vector<std::string>* names, ModuleStatus* status);

// module_check_list_count: false (and list function | spec's mismatch
// message set) when `count` differs from `expected`.
bool module_check_list_count(const ModuleSpec& spec, std::size_t count, int expected,
                             ModuleStatus* status);
