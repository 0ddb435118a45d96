// The command-line tables of starfit and the point-source tools, linked
// together into one program as a parameter list would be made from them:
// each table's usage text as the tool prints it, each option once, and
// every starfit parameter known.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pixcore/tool_usage.h"
#include "pointsource/stampcut/stampcut.h"
#include "pointsource/starblank/starblank.h"
#include "pointsource/starpaint/starpaint.h"
#include "pointsource/tilelink/tilelink.h"
#include "starfit/descriptors.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

// This program runs no tool: the set-up hooks are never called.
void USAGE() {}
void CheckForUnknownArguments(int, char**) {}

namespace {

struct Tool {
  const char* name;
  const char* usage_file;  // the usage text the tool prints
  const pixcore::ToolUsage& table;
};

const Tool kTools[] = {
    {"starfit", "starfit/tests/data/usage.txt", starfit::usage_table()},
    {"stampcut", "pointsource/stampcut/tests/data/usage.txt", stampcut::usage_table()},
    {"starblank", "pointsource/starblank/tests/data/usage.txt", starblank::usage_table()},
    {"starpaint", "pointsource/starpaint/tests/data/usage.txt", starpaint::usage_table()},
    {"tilelink", "pointsource/tilelink/tests/data/usage.txt", tilelink::usage_table()},
};

TEST(UsageTables, EachTablePrintsItsToolsUsageText) {
  for (const Tool& t : kTools) {
    const std::string path = skyweave::testing::source_dir() + "/" + t.usage_file;
    EXPECT_EQ(t.table.text(), skyweave::synth::read_text_file(path)) << t.name;
  }
}

TEST(UsageTables, EachOptionAndKeyStandsOnceInATable) {
  for (const Tool& t : kTools) {
    std::set<std::string> options, keys;
    for (const pixcore::UsageEntry& e : t.table.entries()) {
      if (e.option[0] != '\0') {
        EXPECT_TRUE(options.insert(e.option).second) << t.name << " -" << e.option;
      }
      if (e.key[0] != '\0') {
        EXPECT_TRUE(keys.insert(e.key).second) << t.name << " " << e.key;
      }
    }
  }
}

TEST(UsageTables, StarfitKnowsEveryParameterItReads) {
  const pixcore::ToolUsage& table = starfit::usage_table();
  for (int k = 0; k < starfit::kDescriptorCount; ++k) {
    char const** d = starfit::kAllDescriptors[k];
    const bool numbered = d == starfit::MaskListLabel || d == starfit::MaskValueLabel;
    const std::string option = std::string(d[1]) + (numbered ? "7" : "");
    EXPECT_TRUE(table.knows(option.c_str())) << "-" << option;
  }
}

}  // namespace
