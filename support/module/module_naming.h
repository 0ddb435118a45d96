// Output naming of the pipeline modules: base names, roots, directory
// parts and the "!" with which a FITS output replaces an existing file.
#pragma once

#include <string>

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

// module_fits_create_name: "!" + name: the FITS library replaces an
// existing file of that name. The "!" never goes into lists or tables.
std::string module_fits_create_name(const std::string& name);
