// platshift needs nothing beyond the standard library: its link command
// names no FITS, WCS or sparse-solver library, and the built program needs
// only the C and C++ runtimes (and the sanitizers' in that build).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

std::string command_output(const std::string& command) {
  std::string out;
  std::FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

TEST(PlatshiftLink, StandardLibraryOnly) {
  const std::string link = skyweave::synth::read_text_file(PLATSHIFT_LINK_COMMAND);
  for (const char* library : {"cfitsio", "wcs", "umfpack", "suitesparse"}) {
    EXPECT_EQ(link.find(library), std::string::npos) << library << " in " << link;
  }
  const std::string dynamic =
      command_output("readelf -d '" + skyweave::testing::program_path("platshift") + "'");
  ASSERT_NE(dynamic.find("NEEDED"), std::string::npos) << dynamic;
  // Each "(NEEDED) Shared library: [name]" must be a runtime.
  const std::string marker = "Shared library: [";
  for (std::size_t at = dynamic.find(marker); at != std::string::npos;
       at = dynamic.find(marker, at + 1)) {
    const std::size_t start = at + marker.size();
    const std::string name = dynamic.substr(start, dynamic.find(']', start) - start);
    const std::string base = name.substr(0, name.find(".so"));
    EXPECT_TRUE(base == "libc" || base == "libm" || base == "libstdc++" || base == "libgcc_s" ||
                base == "libasan" || base == "libubsan" || base.rfind("ld-linux", 0) == 0)
        << name;
  }
}

}  // namespace
