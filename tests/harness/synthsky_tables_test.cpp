// synthsky's tables as other readers see them: every column of every table
// typed, and astropy reading each table of two or more columns as ours does.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth/temp_dir.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/astropy_table.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

// Runs synthsky once in a temporary folder, lists the .tbl files it wrote and checks through our
// own reader that no column has a blank type. Paths of tables with two or more columns are
// gathered in the same loop. They go to astropy in one call at the end, so the type checks have
// already run where astropy is missing.
std::vector<std::string> tables_in(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  // The caller's floor of 10 tables turns this empty list into a failure.
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // The length test comes first because size() - 4 would wrap on a shorter name.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tbl") == 0) names.push_back(name);
  }
  closedir(d);
  return names;
}

TEST(SynthskyTables, EveryColumnIsTypedAndAstropyReadsEveryTable) {
  const skyweave::synth::TempDir dir;
  const auto run = skyweave::testing::run_program(skyweave::testing::harness_path("synthsky"),
                                                  {"sky", "4"}, dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::vector<std::string> names = tables_in(dir.file("sky"));
  ASSERT_GE(names.size(), 10u);
  std::vector<std::string> for_astropy;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = dir.file("sky/" + name);
    const skyweave::testing::TarnCells t = skyweave::testing::read_tarn_cells(path);
    for (std::size_t c = 0; c < t.types.size(); ++c) {
      // An empty type and one made of spaces both give npos.
      EXPECT_NE(t.types[c].find_first_not_of(' '), std::string::npos) << t.names[c];
    }
    if (t.names.size() >= 2) for_astropy.push_back(path);  // guessing needs two columns
  }
  if (!skyweave::testing::astropy_available()) {
    GTEST_SKIP() << "astropy is not installed: only the types were checked";
  }
  EXPECT_TRUE(skyweave::testing::astropy_reads_as_we_do(for_astropy));
}

}  // namespace
