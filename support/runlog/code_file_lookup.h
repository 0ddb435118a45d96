// Where a program finds its message-code file. The ancillary folder the
// user names (default ".") comes first; when the file is not there, the
// suite's own ancillary folder beside the running program is used, so a
// run started from any folder still names its status codes.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace skyweave::runlog {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using CodeFilePtr = std::unique_ptr<std::FILE, FileCloser>;

// suite_ancillary_folders: the suite's ancillary folders relative to the
// folder of `program` (a path to the running executable): the installed
// <dir>/../share/skyweave/ancillary, then the build tree's <dir>/../ancillary
// (programs land in <build>/bin, the message-code files in
// <build>/ancillary). Empty when `program` has no folder part.
std::vector<std::string> suite_ancillary_folders(const std::string& program);

// running_program: the path of the running executable (/proc/self/exe);
// "" when it cannot be read.
std::string running_program();

// open_code_file: opens <ancillary>/<name>, else <folder>/<name> for the
// first folder of `fallbacks` where it opens. *path is the path opened, or
// <ancillary>/<name> when it opens nowhere (the result is then null).
CodeFilePtr open_code_file(const std::string& ancillary, const std::string& name,
                           const std::vector<std::string>& fallbacks, std::string* path);

}  // namespace skyweave::runlog
