/*
 * Turns the running program's path into candidate folders and opens a named file from the first
 * place where it opens. The functions share no state: a caller passes the result of
 * running_program to suite_ancillary_folders, and that list to open_code_file as its fallbacks.
 */
#include "support/runlog/code_file_lookup.h"

#include <unistd.h>

#include <climits>

namespace skyweave::runlog {

std::vector<std::string> suite_ancillary_folders(const std::string& program) {
  const std::size_t slash = program.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string dir = program.substr(0, slash);
  return {dir + "/../share/skyweave/ancillary", dir + "/../ancillary"};
}

std::string running_program() {
  char buffer[PATH_MAX];
  // readlink writes no terminating null, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "";
  return std::string(buffer, static_cast<std::size_t>(length));
}

CodeFilePtr open_code_file(const std::string& ancillary, const std::string& name,
                           const std::vector<std::string>& fallbacks, std::string* path) {
  *path = ancillary + "/" + name;
  CodeFilePtr file(std::fopen(path->c_str(), "r"));
  if (file) return file;
  for (const std::string& folder : fallbacks) {
    const std::string candidate = folder + "/" + name;
    file.reset(std::fopen(candidate.c_str(), "r"));
    if (file) {
      *path = candidate;
      return file;
    }
  }
  return file;
}

}  // namespace skyweave::runlog
