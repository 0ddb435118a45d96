// Bad input as one table: each row's exit status, decoded lines and key
// message, and that the failed run leaves no table or frame behind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "background/seamlevel/tests/seamlevel_fixture.h"
#include "synth/fits_frames.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"

namespace {

namespace fs = std::filesystem;
using seamtest::SkySet;
using seamtest::SkySpec;

// Two frames overlapping in 10 of their 20 columns.
SkySpec two_frames() {
  SkySpec s;
  // A row is x, y, width, height and offset. The frames cover columns 0 to 19 and 10 to 29, so
  // they share columns 10 to 19, and the true offset between them is 1.
  s.frames = {{0, 0, 20, 20, 1.0}, {10, 0, 20, 20, 0.0}};
  s.grid = 40;
  return s;
}

// One row of the table. The message and function texts are matched as whole report lines, the key
// as a piece of the output.
struct ErrorCase {
  const char* name;
  // Prepares the set's folder and returns the arguments.
  std::function<std::vector<std::string>(const SkySet&)> setup;
  const char* message;  // "0x%04x: NAME"
  const char* function;
  const char* key;  // a line the failure prints
};

// The table and prefix are given as bare names, so they land in the set's folder, where the
// program is run. Passing -u matters: without it the uncertainty images would not be checked.
std::vector<std::string> standard(const SkySet& s) {
  return {"-i", s.regridded_list, "-d", s.frame_list, "-u", s.unc_list, "-t", "off.tbl", "-o", "c"};
}

// Overwrites frame k under its old name, so the lists stay valid and just the file's content is at
// fault. The values must number nx * ny.
void rewrite_regridded(const SkySet& s, int k, const std::vector<std::string>& omit,
                       const std::vector<float>& values, long nx, long ny) {
  // The grid size repeats the one in two_frames, so the rewritten frame keeps its place; the y
  // offset is 0 for both frames there.
  const auto grid = skyweave::synth::grf_grid(40, 40);
  auto frame = skyweave::synth::regridded_frame(
      grid, s.placed[static_cast<std::size_t>(k)].x_offset, 0, nx, ny);
  frame.omit_keywords = omit;
  skyweave::synth::write_float_image(s.regridded[static_cast<std::size_t>(k)], frame, values);
}

// The rows roughly follow the program's own order, from arguments and namelist through lists and
// geometry to the solution and the frames. A row must pass the steps before the one it names.
const std::vector<ErrorCase> kCases = {
    {"no arguments", [](const SkySet&) { return std::vector<std::string>{}; },
     "0x0014: REQ_ARGS_INCOMP", "0x0020: PARSE_ARGS",
     "Error in command line arguments; required input not complete.\n"},
    {"missing namelist",
     [](const SkySet&) {
       // Giving -n satisfies the required arguments, so the run gets as far as the namelist, whose
       // file was never written.
       return std::vector<std::string>{"-n", "none.nl"};
     },
     "0x0011: FOPEN_FAILED", "0x001c: NAMELIST",
     "seamlvl_parse_namelist: Error opening file none.nl\n"},
    {"namelist without the section",
     [](const SkySet& s) {
       // The file exists and opens but holds another section, which separates this failure from
       // the missing file above.
       skyweave::synth::write_text_file(
           s.dir + "/other.nl",
           skyweave::synth::pipeline_namelist("OTHERIN", {{"IMAGE_FNAMES_IN", "'x'"}}));
       return std::vector<std::string>{"-n", "other.nl"};
     },
     "0x0012: COULDNOTREAD", "0x001c: NAMELIST", ""},
    {"no frame list to correct",
     [](const SkySet& s) {
       // The -n option counts as complete input, so the absent list of frames to correct is
       // noticed only when the lists are read.
       skyweave::synth::write_text_file(
           s.dir + "/only.nl",
           skyweave::synth::pipeline_namelist(
               "SEAMLEVELIN", {{"IMAGE_FNAMES_IN", s.regridded_list}, {"TABLE_OUT", "off.tbl"}}));
       return std::vector<std::string>{"-n", "only.nl", "-o", "c"};
     },
     "0x0011: FOPEN_FAILED", "0x0006: GET_FLIST", " get_list : cannot open file: \n"},
    {"frame list one short",
     [](const SkySet& s) {
       // One name is left against two regridded frames.
       skyweave::synth::write_list_file(s.frame_list, {s.frames[0]});
       return standard(s);
     },
     "0x0004: UNMATCHED NUMBER OF FILES", "0x0006: GET_FLIST",
     "does not match with with number of images\n"},
    {"list line longer than 255 characters",
     [](const SkySet& s) {
       // The second name has 300 characters and belongs to no file; the line's length has to be
       // refused before anything tries to open it.
       skyweave::synth::write_list_file(s.frame_list, {s.frames[0], std::string(300, 'f')});
       return standard(s);
     },
     "0x0012: COULDNOTREAD", "0x0006: GET_FLIST", "is longer than 255 characters\n"},
    {"uncertainty image one row short",
     [](const SkySet& s) {
       const auto grid = skyweave::synth::grf_grid(40, 40);
       // 20 x 19 makes 380 pixels, a readable image whose only fault is the missing row. It
       // replaces the second uncertainty image, hence the 2 in the expected line.
       skyweave::synth::write_float_image(s.dir + "/unc_2.fits",
                                          skyweave::synth::regridded_frame(grid, 10, 0, 20, 19),
                                          std::vector<float>(380, 1.0f));
       return standard(s);
     },
     "0x001c: UNMATCHED DIMS IN INPUT FITS FILES", "0x0005: READ_GEOM",
     "# 2 File Unc image size does not match with the data in the input geom file\n"},
    {"no TWRPOFFX",
     [](const SkySet& s) {
       // The pixels and size stay right, so nothing but the missing keyword can fail; 202 is
       // CFITSIO's status for a keyword not found.
       rewrite_regridded(s, 0, {"TWRPOFFX"}, s.placed[0].values, 20, 20);
       return standard(s);
     },
     "0x0006: MISSING_KEYWORD", "0x0005: READ_GEOM", "fits return stat =  202 for file ["},
    {"unreadable regridded frame",
     [](const SkySet& s) {
       // The list still names two files and the count matches, so the fault shows up when the
       // geometry is read.
       skyweave::synth::write_text_file(s.regridded[1], "not a FITS file\n");
       return standard(s);
     },
     "0x0005: FITSOPEN_FAILED", "0x0005: READ_GEOM", "Error in opening Fits file ["},
    {"pixel-less pair under -k (dense)",
     [](const SkySet& s) {
       // With 20 x 20 = 400 NaN pixels the second frame leaves the only pair nothing to measure,
       // so no offset can be found.
       rewrite_regridded(s, 1, {}, std::vector<float>(400, NAN), 20, 20);
       std::vector<std::string> a = standard(s);
       a.push_back("-k");
       return a;
     },
     "0x001e: UNSUCCESSFUL_SOLUTION", "0x0011: COMPUTE_RESULTS",
     "Invalid Linear Equation Solution \n"},
    {"pixel-less pair under -k (sparse)",
     [](const SkySet& s) {
       // The same data as the row above; -e takes the run through umfpack_solve, whose own message
       // is expected.
       rewrite_regridded(s, 1, {}, std::vector<float>(400, NAN), 20, 20);
       std::vector<std::string> a = standard(s);
       a.insert(a.end(), {"-k", "-e"});
       return a;
     },
     "0x001e: UNSUCCESSFUL_SOLUTION", "0x0011: COMPUTE_RESULTS", "Failure in matrix solver. \n"},
    {"frame to correct unreadable",
     [](const SkySet& s) {
       // The file goes after the list naming it was written, so the lists pass and
       // seamlvl_read_img is the first to miss it.
       fs::remove(s.frames[1]);
       return standard(s);
     },
     "0x0016: BAD_KEYWORD_READ", "0x0014: READ_DATA", "read_img: Error reading keywords for "},
};

TEST(SeamlevelErrors, EachBadInputStopsWith64AndLeavesNothing) {
  for (const ErrorCase& c : kCases) {
    SCOPED_TRACE(c.name);
    skyweave::synth::TempDir dir;
    const SkySet set = seamtest::write_sky_set(dir.path(), two_frames());
    const std::vector<std::string> args = c.setup(set);
    // Taken after the setup, so files a row adds, rewrites or removes belong to the expected state
    // and only the program's own traces show up as differences.
    const auto before = skyweave::testing::folder_files(set.dir);
    const auto r = skyweave::testing::run_program("seamlevel", args, set.dir, 30);
    EXPECT_EQ(r.exit_status, 64) << r.output;
    // The label in front and the full stop with line end behind pin the whole line, so a longer
    // message that merely contains the expected name does not pass.
    EXPECT_NE(r.output.find(std::string("seamlvl Error Message      ") + c.message + ".\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(std::string("seamlvl Error in Function  ") + c.function + ".\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(c.key), std::string::npos) << r.output;
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(set.dir));
  }
}

// A failing second cluster leaves the first cluster's complete table and
// frames, and neither the combined table nor anything of its own.
TEST(SeamlevelErrors, FailedClusterLeavesEarlierClustersOnly) {
  skyweave::synth::TempDir dir;
  SkySpec spec = two_frames();
  // These two cover columns 100 to 119 and 110 to 129. They overlap each other but not the first
  // two, which end at column 29, and so form a second cluster; the grid of 140 has room for them.
  spec.frames.push_back({100, 0, 20, 20, 0.5});
  spec.frames.push_back({110, 0, 20, 20, 0.0});
  spec.grid = 140;
  const SkySet set = seamtest::write_sky_set(dir.path(), spec);
  // This is the second frame of the second cluster, so the first cluster's work is done before the
  // failure.
  fs::remove(set.frames[3]);
  const auto before = skyweave::testing::folder_files(set.dir);
  const auto r = skyweave::testing::run_program("seamlevel", standard(set), set.dir, 30);
  EXPECT_EQ(r.exit_status, 64) << r.output;
  // The names in braces are the new files allowed; everything else must be as it was before the
  // run.
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(set.dir),
                                        {"off_1.tbl", "c_zero_1.fits", "c_zero_2.fits"});
}

// A full disk while a corrected frame is written: the failure names the
// frame by its own name with the system's reason, never the temporary.
TEST(SeamlevelErrors, FullDiskNamesTheOutputAndTheReason) {
  skyweave::synth::TempDir dir;
  const SkySet set = seamtest::write_sky_set(dir.path(), two_frames());
  const auto before = skyweave::testing::folder_files(set.dir);
  skyweave::testing::ProgramLimits limits;
  limits.file_size = 2880;  // one header block: a frame's pixels do not fit
  const auto r =
      skyweave::testing::run_program_limited("seamlevel", standard(set), set.dir, limits);
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("Output: c_zero_1.fits: "), std::string::npos) << r.output;
  // This is the system's text for a write beyond the process's file size limit, which stands in
  // here for a disk that is full.
  EXPECT_NE(r.output.find("File too large"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(".tmp"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("seamlvl Error Message      0x001f: WRITE_DATA.\n"), std::string::npos)
      << r.output;
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(set.dir));
}

}  // namespace
