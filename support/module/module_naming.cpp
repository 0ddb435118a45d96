/*
 * Cuts file names at separators and dots and joins the pieces into output names, by plain string
 * searches that never touch the file system.
 */
#include "support/module/module_naming.h"

#include <cstdio>

#include "support/module/module_lists.h"

// A '\' counts only when there is no '/': "a/b\c" gives "b\c" here, but "c" from module_file_part.
std::string module_base_name(const std::string& name) {
  std::size_t cut = name.rfind('/');
  if (cut == std::string::npos) cut = name.rfind('\\');
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string module_root_name(const std::string& name) {
  // The search covers directories too, so "run.1/frame" gives "run"; cut the directory off first
  // where that matters.
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool module_has_extension(const std::string& name) { return name.find('.') != std::string::npos; }

std::string module_dir_part(const std::string& name) {
  std::size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

std::string module_file_part(const std::string& name) {
  std::size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string module_output_name(const std::string& prefix, const std::string& joint,
                               const std::string& base) {
  return prefix + joint + base;
}

// A name of exactly kModuleNameMax characters passes; on success the status is left untouched, so
// earlier codes survive.
bool module_check_output_name(const ModuleSpec& spec, const std::string& name,
                              ModuleStatus* status) {
  if (name.size() <= kModuleNameMax) return true;
  std::printf("%s: output name longer than %d characters: %s\n", spec.prefix,
              static_cast<int>(kModuleNameMax), name.c_str());
  status->code = module_code(spec.args_function, spec.syntax_message);
  return false;
}

std::string module_fits_create_name(const std::string& name) { return "!" + name; }
