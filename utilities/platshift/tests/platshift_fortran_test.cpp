// The variants compile: a fixed-form source whose win and mac variants
// compile only when the marked lines' commands were applied right (a
// dropped declaration that would duplicate one, an activated declaration
// used later, a shifted continuation line, halved backslashes that give the
// string length a parameter expression divides by). Each output must equal
// its hand-made variant; the source compiles as the source platform's
// compiler reads it (backslashes as escapes), the outputs without that.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

bool have_gfortran() { return std::system("gfortran --version > /dev/null 2>&1") == 0; }

bool syntax_ok(const std::string& path, bool backslash) {
  const std::string command = std::string("gfortran -fsyntax-only ") +
                              (backslash ? "-fbackslash " : "") + "'" + path + "' 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST(PlatshiftFortran, EachVariantCompilesAndEqualsItsHandMadeCopy) {
  if (!have_gfortran()) GTEST_SKIP() << "gfortran is not installed";
  const std::string fixtures = PLATSHIFT_FIXTURE_DIR;
  const std::string source = fixtures + "/variants.f";
  EXPECT_TRUE(syntax_ok(source, true));
  skyweave::synth::TempDir dir;
  // With both platforms the target tag is "Mac": winmac gives the mac variant.
  const std::pair<const char*, const char*> variants[] = {
      {"win", "variants_win.f"}, {"mac", "variants_mac.f"}, {"winmac", "variants_mac.f"}};
  for (const auto& [platform, expected] : variants) {
    SCOPED_TRACE(platform);
    const std::string out = dir.file(std::string(platform) + ".f");
    const auto r = skyweave::testing::run_program("platshift", {platform, source, out});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    EXPECT_EQ(skyweave::synth::read_text_file(out),
              skyweave::synth::read_text_file(fixtures + "/" + expected));
    EXPECT_TRUE(syntax_ok(out, false));
  }
}

}  // namespace
