// The header cards of a run and the sub-version records.
#include <string>
#include <vector>

#include "utilities/optrack/tests/optrack_fixture.h"

namespace {

using CardsTest = OptrackTest;

// Declares parameters, runs param_begin on a built command line and reads the header cards back as
// strings through param_hcards. Card 0 holds the time stamp, card 1 the program with its
// sub-libraries, and the given parameters start at card 2. The sub-version records sit in the
// shared library state, so the fixture's reset before each test is what lets the limit test start
// from an empty list.
std::vector<std::string> cards() {
  const char* const* list = nullptr;
  const int n = param_hcards(&list);
  std::vector<std::string> out;
  for (int k = 0; k < n; ++k) out.emplace_back(list[k]);
  // The returned count leaves out the null pointer that ends the list, so list[n] is still a valid
  // element to read.
  EXPECT_EQ(list[n], nullptr);
  return out;
}

TEST_F(CardsTest, CardsRecordProgramSubLibrariesAndGivenParameters) {
  char in[256], out[256], name[256];
  int level = 0;
  double scale = 0, offset = 0, unused = 0;
  param(in, "-i INFILE input", "infile fits");
  param(out, "-o OUTFILE output", "outfile");
  param(&scale, "-s SCALE scale", "double arcsec 1");
  param(&offset, "-f OFFSET offset", "double -arcsec 0");
  param(name, "-m MODE mode", "string - a");
  param(&unused, "-u UNUSED not given", "double arcsec 1");
  param(&level, "-v VERBOSE level", "int - 1");
  param_subvers("tarn", "$Revision: 2.3 $");
  param_subvers("wcs", "4.1");
  Argv argv({"-i", "in.tbl", "-o", "out.tbl", "-s", "2", "-f", "3", "-m", "b", "-v", "2"});
  ASSERT_EQ(param_begin(argv.argc(), argv.argv(), "prog", "$Revision: 1.2 $"), 0);
  const std::vector<std::string> c = cards();
  // Seven parameters are declared and six given, but -o and -v get no card: two fixed cards plus
  // -i, -s, -f and -m make six.
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[0].substr(0, 8), "PROCESS ");
  EXPECT_EQ(c[0].size(), 8u + 19u);
  EXPECT_EQ(c[1], "prog v1.2  (tarn v2.3, wcs v4.1, optrack v1.9)");
  EXPECT_EQ(c[2], "INFILE = in.tbl");        // file types take no qualifier
  EXPECT_EQ(c[3], "SCALE = 2 arcsec");
  EXPECT_EQ(c[4], "OFFSET = 3");             // a qualifier beginning with "-" is none
  EXPECT_EQ(c[5], "MODE = b");
}

TEST_F(CardsTest, SubVersionLimit) {
  for (int k = 0; k < kOptrackMaxSubvers; ++k) param_subvers("lib", "1");
  EXPECT_EQ(printed([] { param_subvers("fifth", "1"); }),
            "optrack: PROGRAMMING WARNING: Too many calls to param_subvers (max is 4)\n");
  EXPECT_EQ(optrack_state().subvers.size(), 4u);
}

TEST_F(CardsTest, NinetyEightParametersMakeAHundredCardsCutAt287) {
  std::vector<std::string> words{};
  std::vector<std::array<char, 256>> targets(kOptrackMaxParams);
  std::vector<std::string> descriptions;
  for (int k = 0; k < kOptrackMaxParams; ++k) descriptions.push_back("-p" + std::to_string(k) +
                                                                     " NAME" + std::to_string(k) +
                                                                     " text");
  descriptions[0] = "-p0 " + std::string(40, 'N') + " text";
  for (int k = 0; k < kOptrackMaxParams; ++k) {
    param(targets[k].data(), descriptions[k].c_str(), "string");
    words.push_back("-p" + std::to_string(k));
    // 255 characters and the terminating null exactly fill a 256-byte target.
    words.push_back(std::string(k == 0 ? 255 : 3, 'v'));
  }
  Argv argv(words);
  ASSERT_EQ(param_begin(argv.argc(), argv.argv(), "prog", "1.0"), 0);
  param_subvers(std::string(150, 'n').c_str(), std::string(150, '9').c_str());
  const std::vector<std::string> c = cards();
  ASSERT_EQ(c.size(), 100u);
  // The uncut card would have 40 + 3 + 255 = 298 characters, so the last 11 are lost.
  EXPECT_EQ(c[2], (std::string(40, 'N') + " = " + std::string(255, 'v')).substr(0, 287));
  EXPECT_EQ(c[2].size(), 287u);
  // "prog v1.0  (" and the 150-character name and version already come to 314 characters, before
  // the library's own entry.
  EXPECT_EQ(c[1].size(), 287u);  // cut
  EXPECT_EQ(c[99], "NAME97 = vvv");
}

}  // namespace
