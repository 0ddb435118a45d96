// The GRF table: its 19 lines exactly, its reading back through the TARN
// reader, and no half-written table after a failed write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "frames/refgrid/grf_table.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/tables/grf_readback.h"

namespace {

using skyweave::synth::TempDir;

// The values of the worked example of the table layout.
GrfTableValues worked_example() {
  // Equinox, projection, coordinate system and axis types are not set, so the golden table also
  // pins the initial values of GrfTableValues: 2000, TAN, J2000, RA---TAN and DEC--TAN.
  GrfTableValues v;
  v.crval[0] = 150.1, v.crval[1] = 2.2;
  v.crpix[0] = 1024.5, v.crpix[1] = 900.5;
  v.crota2 = 12.3;
  v.cdelt[0] = -0.000336, v.cdelt[1] = 0.000336;
  v.naxis[0] = 2048, v.naxis[1] = 1800;
  return v;
}

// A final newline adds no empty line here, so a text with and one without it give the same result;
// the golden test checks the last character separately.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "\char Date-Time = Mon dd, yyyy, hh:mm:ss" and nothing after it.
bool is_date_time_line(const std::string& line) {
  // Names sit at multiples of 3, which is why the offset is tested below: "anF" is found at offset
  // 1 and refused.
  static const char* const kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  char month[4] = {0};
  int day = 0, year = 0, hh = 0, mm = 0, ss = 0, end = 0;
  // %n stores the number of characters read and is not counted in the result, so 6 means that the
  // month and the five numbers were all found. Day and time are checked for form, not for range.
  if (std::sscanf(line.c_str(), "\\char Date-Time = %3[A-Za-z] %2d, %4d, %2d:%2d:%2d%n", month,
                  &day, &year, &hh, &mm, &ss, &end) != 6)
    return false;
  const char* at = std::strstr(kMonths, month);
  // The length test refuses a shortened month such as "J", which would be found at offset 0.
  // Comparing end with the line's length refuses trailing text.
  return std::strlen(month) == 3 && at != nullptr && (at - kMonths) % 3 == 0 &&
         static_cast<std::size_t>(end) == line.size();
}

TEST(GrfTable, GoldenNineteenLinesOfTheWorkedExample) {
  TempDir dir;
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(write_output_file(dir.file("grf.tbl"), "1.4", worked_example(), 0), 1);
  ::testing::internal::GetCapturedStdout();
  const std::string text = skyweave::synth::read_text_file(dir.file("grf.tbl"));
  std::vector<std::string> lines = lines_of(text);
  // Has to stop the test on a mismatch, because lines[1] is used next.
  ASSERT_EQ(lines.size(), 19u) << text;
  EXPECT_TRUE(is_date_time_line(lines[1])) << lines[1];
  // The date changes from run to run, so it is masked once its form has been checked, and the rest
  // can be compared exactly.
  lines[1] = "\\char Date-Time = <masked>";
  // The extents are derived values: 2048 * 0.000336 = 0.688128 and 1800 * 0.000336 = 0.604800,
  // positive although CDELT1 is negative.
  const std::vector<std::string> golden = {"\\char comment = Output from refgrid, version 1.4",
                                           "\\char Date-Time = <masked>",
                                           "\\real CRVAL1 = 150.100000",
                                           "\\real CRVAL2 = 2.200000",
                                           "\\real CRPIX1 = 1024.50",
                                           "\\real CRPIX2 = 900.50",
                                           "\\real CROTA2 = 12.30000",
                                           "\\real CDELT1 = -3.36000E-04",
                                           "\\real CDELT2 = 3.36000E-04",
                                           "\\int  NAXIS1 = 2048",
                                           "\\int  NAXIS2 = 1800",
                                           "\\int  EQUINOX = 2000",
                                           "\\char PROJTYPE = TAN",
                                           "\\char COORDINATE_SYSTEM = J2000",
                                           "\\char CTYPE1 = RA---TAN",
                                           "\\char CTYPE2 = DEC--TAN",
                                           "\\real EXTENT_X = 0.688128",
                                           "\\real EXTENT_Y = 0.604800",
                                           std::string(30, ' ')};
  EXPECT_EQ(lines, golden);
  EXPECT_EQ(text.back(), '\n');
}

TEST(GrfTable, UnknownSystemTimeIsWrittenAsSuch) {
  // Outline 1 is the second line of the table, and the null last argument stands for an unknown
  // time.
  EXPECT_EQ(generate_char_outline(1, "1.4", worked_example(), nullptr),
            "\\char Date-Time = UNKNOWN DATE & TIME.\n");
}

TEST(GrfTable, ReadsBackAsEighteenKeywordsAndNoColumns) {
  TempDir dir;
  GrfTableValues v = worked_example();
  // Six significant digits are just what the table's exponent format holds (-3.36111E-04), so the
  // value can be compared as an exact double after reading back.
  v.cdelt[0] = -0.000336111;
  v.coord_system = "Galactic";
  v.ctype1 = "GLON-TAN";
  v.ctype2 = "GLAT-TAN";
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(write_output_file(dir.file("grf.tbl"), "1.4", v, 0), 1);
  ::testing::internal::GetCapturedStdout();
  const skyweave::testing::GrfReadback g = skyweave::testing::read_grf_table(dir.file("grf.tbl"));
  ASSERT_TRUE(g.opened);
  // One fewer than the 19 lines, since the closing line of blanks holds no keyword.
  EXPECT_EQ(g.nkeys, 18);
  EXPECT_EQ(g.ncols, 0);
  EXPECT_EQ(g.text("comment"), "Output from refgrid, version 1.4");
  EXPECT_DOUBLE_EQ(g.real("CDELT1"), -0.000336111);
  EXPECT_DOUBLE_EQ(g.real("CRPIX1"), 1024.5);
  EXPECT_EQ(g.integer("NAXIS2"), 1800);
  EXPECT_EQ(g.integer("EQUINOX"), 2000);
  EXPECT_EQ(g.text("PROJTYPE"), "TAN");
  EXPECT_EQ(g.text("COORDINATE_SYSTEM"), "Galactic");
  EXPECT_EQ(g.text("CTYPE1"), "GLON-TAN");
  EXPECT_EQ(g.text("CTYPE2"), "GLAT-TAN");
  // The table gives extents to six decimals, so 0.688355328 comes back as 0.688355 and needs the
  // tolerance.
  EXPECT_NEAR(g.real("EXTENT_X"), 2048 * 0.000336111, 1e-6);
}

TEST(GrfTable, VerboseEchoOfEveryLine) {
  TempDir dir;
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(write_output_file(dir.file("grf.tbl"), "1.4", worked_example(), 2), 1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // rfind limited to position 0 is a prefix test: the heading must open the output.
  EXPECT_EQ(out.rfind("\nWrite output (grid reference frame) data.\n\n", 0), 0u) << out;
  EXPECT_NE(out.find("   \\real CROTA2 = 12.30000\n"), std::string::npos);
  EXPECT_NE(out.find("   \\real EXTENT_Y = 0.604800\n"), std::string::npos);
}

TEST(GrfTable, FileThatCannotBeCreated) {
  TempDir dir;
  ::testing::internal::CaptureStdout();
  // The directories do not exist in the fresh temporary directory, so opening fails before
  // anything is written.
  EXPECT_EQ(write_output_file(dir.file("no/such/grf.tbl"), "1.4", worked_example(), 0), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\n* * * E R R O R:  Can't open file " + dir.file("no/such/grf.tbl") + "\n"),
            std::string::npos)
      << out;
}

// A write that fails part-way (here: a file-size limit below the table's
// size) leaves no half-written table behind.
TEST(GrfTable, HalfWrittenTableIsRemoved) {
  TempDir dir;
  const std::string path = dir.file("grf.tbl");
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Copying the old limits keeps the hard limit, without which the soft limit could not be raised
  // again afterwards.
  rlimit small = old_limit;
  small.rlim_cur = 200;
  struct sigaction ignore {
  }, old_action{};
  // By default SIGXFSZ ends the process. Ignored, it makes the write fail with an error that the
  // code under test can handle, so this has to be in place before the limit is lowered.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old_action), 0);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ::testing::internal::CaptureStdout();
  // The result is only stored while the limit holds; a failed assertion here would return early
  // and leave the limit on for later tests.
  const int result = write_output_file(path, "1.4", worked_example(), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // The limit goes back before the signal action, so the small limit is never in force together
  // with the default action that ends the process.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_NE(out.find("\n* * * E R R O R:  EOF/Write error in output file.\n"), std::string::npos)
      << out;
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
