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

// module_read_list: opens list file `path` and reads its names. The list
// and the files it names are recorded as inputs of the run (support/output),
// so that no output of the run replaces them.
//   Result: true and *names filled; false with status->code set:
//     list function | 0x11 and " get_list : cannot open file: %s\n" when it
//     cannot be opened; list function | 0x12 and " get_list : cannot read
//     file: %s\n" when it is no regular file (a folder, a pipe, a device;
//     refused before it is opened) or a read fails; list function | 0x71
//     and "get_flist: Error: memory allocation error\n" when memory runs
//     out.
bool module_read_list(const ModuleSpec& spec, const char* path, std::vector<std::string>* names,
                      ModuleStatus* status);

// module_check_list_count: false (and list function | spec's mismatch
// message set) when `count` differs from `expected`.
bool module_check_list_count(const ModuleSpec& spec, std::size_t count, int expected,
                             ModuleStatus* status);
