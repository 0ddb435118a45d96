// Output naming of the pipeline modules: base names, roots, directory
// parts and the "!" with which a FITS output replaces an existing file.
#pragma once

#include <string>

#include "support/module/module_kit.h"

// module_base_name: the name after its last '/' or, when it has none,
// after its last '\'; the whole name when it has neither.
std::string module_base_name(const std::string& name);

// module_root_name: the name up to (not including) its last '.'; the whole
// name when it has none.
std::string module_root_name(const std::string& name);

// module_has_extension: true when the name holds a '.'.
bool module_has_extension(const std::string& name);

// module_dir_part: the name up to and including the later of its last '/'
// and last '\'; empty when it has neither.
std::string module_dir_part(const std::string& name);

// module_file_part: the name after the later of its last '/' and last '\'.
std::string module_file_part(const std::string& name);

// module_output_name: prefix + joint + base ("interp" "_" "frame.fits").
std::string module_output_name(const std::string& prefix, const std::string& joint,
                               const std::string& base);

// module_check_output_name: a name the module derives for an output (its
// prefix, a joint, an input's base name, a suffix) must fit the module's
// name fields of kModuleNameMax (255) characters; a longer one would be
// cut, and outputs cut alike would overwrite one another. A module checks
// every name it will write before it writes the first.
//   Result: true when `name` fits; otherwise false, with "<prefix>: output
//           name longer than 255 characters: <name>\n" printed and the
//           module's syntax code (args function << 16 | syntax message)
//           set: the prefix given is too long for these inputs.
bool module_check_output_name(const ModuleSpec& spec, const std::string& name,
                              ModuleStatus* status);

// module_fits_create_name: "!" + name: the FITS library replaces an
// existing file of that name. The "!" never goes into lists or tables.
std::string module_fits_create_name(const std::string& name);
