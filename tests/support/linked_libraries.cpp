/*
 * Judges a program's dependencies from two sides: a search for library names in the link command's
 * text, then a check of the shared libraries that readelf lists against a short list of runtimes.
 * The first offending name ends the check and goes into the failure message.
 */
#include "tests/support/linked_libraries.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace skyweave::testing {

namespace {

std::string command_output(const std::string& command) {
  std::string out;
  std::FILE* p = popen(command.c_str(), "r");
  // A command that cannot be started gives the same empty text as one that prints nothing.
  if (p == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

bool is_runtime(const std::string& name) {
  // "libstdc++.so.6" is cut to "libstdc++" and compared whole, so "libcfitsio" does not pass as
  // "libc".
  const std::string base = name.substr(0, name.find(".so"));
  for (const char* runtime : {"libc", "libm", "libstdc++", "libgcc_s", "libasan", "libubsan"})
    if (base == runtime) return true;
  // Matched by prefix because the loader's name goes on with the architecture, as in
  // "ld-linux-x86-64.so.2".
  return base.rfind("ld-linux", 0) == 0;
}

}  // namespace

std::vector<std::string> needed_libraries(const std::string& path) {
  const std::string dynamic = command_output("readelf -d '" + path + "' 2>/dev/null");
  const std::string marker = "Shared library: [";
  std::vector<std::string> names;
  for (std::size_t at = dynamic.find(marker); at != std::string::npos;
       at = dynamic.find(marker, at + 1)) {
    const std::size_t start = at + marker.size();
    names.push_back(dynamic.substr(start, dynamic.find(']', start) - start));
  }
  return names;
}

::testing::AssertionResult links_standard_library_only(const std::string& link_txt,
                                                       const std::string& path) {
  std::ifstream in(link_txt);
  if (!in) return ::testing::AssertionFailure() << "cannot read " << link_txt;
  std::stringstream text;
  text << in.rdbuf();
  for (const char* library : {"cfitsio", "wcs", "umfpack", "suitesparse"}) {
    if (text.str().find(library) != std::string::npos) {
      return ::testing::AssertionFailure() << "the link command names " << library;
    }
  }
  const std::vector<std::string> needed = needed_libraries(path);
  // An empty list also results when readelf fails, so it must not count as a pass.
  if (needed.empty()) return ::testing::AssertionFailure() << "readelf lists nothing for " << path;
  for (const std::string& name : needed) {
    if (!is_runtime(name)) return ::testing::AssertionFailure() << path << " needs " << name;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace skyweave::testing
