// Two outputs of one run given one name: the run is refused before either is
// written, with a line naming the file; the inputs stay as they were, no
// temporary is left and nothing stands under the shared name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth/text_files.h"
#include "tests/bad_input/refusal_fixture.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "tests/support/run_program.h"

namespace {

using bad_input::TempDir;

// One case: a program, its arguments with file names relative to the case's own folder, and the
// text its refusal must name.
struct Row {
  const char* program;
  std::vector<std::string> args;
  // The message must carry this exact spelling. Where the two names differ only by a leading "./",
  // the row holds the one that comes second in the arguments or in the list, as "./out.fits" from
  // dup.lst.
  const char* clash;  // the name both outputs are given
};

// Two copies of the fixture's frame, regridded: geom.tbl and warped.lst
// name interp_frame.fits and interp_frame2.fits; frames.tbl describes both
// frames for a cut.
void write_two_frames(const TempDir& dir) {
  bad_input::write_frame_inputs(dir, bad_input::small_frame());
  // Same description as frame.fits, so both regridded frames fall on the same part of the grid.
  skyweave::synth::write_frame(dir.file("frame2.fits"), bad_input::small_frame());
  skyweave::synth::write_list_file(dir.file("two.lst"), {"frame.fits", "frame2.fits"});
  // This run has to succeed: the rows below take geom.tbl and the interp frames from it as valid
  // inputs, which leaves the shared output name as the reason for a refusal.
  const auto warp = skyweave::testing::run_program(
      "tesswarp", {"-id", "two.lst", "-fi", "grf.tbl", "-o", "interp", "-g", "geom.tbl"},
      dir.path());
  // A failed ASSERT returns from this helper only, so the caller has to ask HasFatalFailure()
  // before it goes on.
  ASSERT_EQ(warp.exit_status, 0) << warp.output;
  skyweave::synth::write_list_file(dir.file("warped.lst"),
                                   {"interp_frame.fits", "interp_frame2.fits"});
  // Two spellings of one path: comparing the names as plain text would not find this clash.
  skyweave::synth::write_list_file(dir.file("dup.lst"), {"out.fits", "./out.fits"});
  // Cells of 12 characters between the bars, values beneath their names.
  const auto line = [](char edge, const std::vector<std::string>& cells) {
    // Each cell gets 11 blanks appended and is then cut to 11 characters, so short values are
    // padded and longer ones would lose their end. "-0.00027778" has exactly 11 and just fits.
    std::string text;
    for (const std::string& cell : cells)
      text += edge + (cell + std::string(11, ' ')).substr(0, 11);
    // The closing edge makes header and data lines equally long: 11 cells of 12 characters and one
    // more, 133 in all.
    return text + edge + "\n";
  };
  // Names, types and the cells of both data rows are matched by position, so a new column needs an
  // entry in all four lists.
  const std::vector<std::string> names = {"image_id", "crval1", "crval2",   "crpix1",
                                          "crpix2",   "crota2", "cdelt1",   "cdelt2",
                                          "naxis1",   "naxis2", "proj_type"};
  const std::vector<std::string> types = {"i", "d", "d", "d", "d", "d", "d", "d", "i", "i", "c"};
  skyweave::synth::write_text_file(
      dir.file("frames.tbl"), "\\int N_Images = 2\n" + line('|', names) + line('|', types) +
                                  line(' ', {"1", "150.0", "2.0", "4.5", "4.5", "0", "-0.00027778",
                                             "0.00027778", "8", "8", "TAN"}) +
                                  line(' ', {"2", "150.001", "2.001", "4.5", "4.5", "0",
                                             "-0.00027778", "0.00027778", "8", "8", "TAN"}));
}

TEST(BadInputOutputs, TwoOutputsOfOneNameAreRefused) {
  const std::string ancillary = bad_input::ancillary_dir();
  // In some rows one of the two names is not on the command line but is built from a prefix: "-o
  // d" leads to d_Tiles_List, "-o cut" to cut_0001_frame.fits and "-oc c" to ccube_1.fits.
  // Renaming a prefix here would remove the clash.
  const std::vector<Row> rows = {
      {"tesssum",
       {"-f", "grf.tbl", "-g", "geom.tbl", "-to", "same.tbl", "-ti", "same.tbl", "-o", "sum"},
       "same.tbl"},
      {"tessdepth",
       {"-f", "grf.tbl", "-g", "geom.tbl", "-to", "d_Tiles_List", "-o", "d"},
       "d_Tiles_List"},
      {"tesscull", {"-f", "grf.tbl", "-g", "geom.tbl", "-l", "dup.lst"}, "./out.fits"},
      {"tesspaircull",
       {"-f", "grf.tbl", "-g", "warped.lst", "-mi", "1", "-l", "dup.lst"},
       "./out.fits"},
      {"tesscarve",
       {"-f", "frames.tbl", "-i", "frame.fits", "-o", "cut", "-g", "cut_0001_frame.fits"},
       "cut_0001_frame.fits"},
      {"aimtune",
       {"-a", ancillary, "-f1", "frames.lst", "-f2", "frames.lst", "-o", "same.tbl", "-ot",
        "./same.tbl"},
       "./same.tbl"},
      {"starblank",
       {"-i", "two.lst", "-tr", "NoTransform", "-o", "dup.lst", "-psr", "1", "-bit", "2", "-x", "3",
        "-y", "3", "-a", ancillary},
       "./out.fits"},
      {"stampcut",
       {"-i", "frames.lst", "-tr", "NoTransform", "-x", "8", "-y", "8", "-psx", "5", "-psy", "5",
        "-oc", "c", "-olist", "ccube_1.fits", "-a", ancillary},
       "ccube_1.fits"},
      {"noisegauge",
       {"-a", ancillary, "-i", "frame.fits", "-o", "same.fits", "-on", "same.fits", "-den", "1"},
       "same.fits"},
      {"tesswarpflag",
       {"-i", "frame.fits", "-fi", "grf.tbl", "-fo", "same.tbl", "-g", "same.tbl"},
       "same.tbl"},
      {"tesswarpflag",
       {"-i", "frame.fits", "-fi", "grf.tbl", "-fo", "./same.tbl", "-g", "same.tbl"},
       "same.tbl"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.program) + " " + row.args[row.args.size() - 1]);
    TempDir dir;
    write_two_frames(dir);
    ASSERT_FALSE(HasFatalFailure());
    // Taken after the setup run, so that geom.tbl, the interp frames and the lists count as inputs
    // that must stay unchanged.
    const auto before = skyweave::testing::folder_files(dir.path());
    skyweave::testing::ProgramLimits limits;
    const auto r =
        skyweave::testing::run_program_limited(row.program, row.args, dir.path(), limits);
    EXPECT_EQ(r.term_signal, 0) << r.output;
    // Just a nonzero status is asked, since the rows hold no status of their own for each program.
    EXPECT_NE(r.exit_status, 0) << r.output;
    EXPECT_NE(r.output.find(std::string(row.clash) + ": names another output of this run"),
              std::string::npos)
        << r.output;
    const auto after = skyweave::testing::folder_files(dir.path());
    EXPECT_EQ(after.count(row.clash), 0u) << "an output under the shared name";
    // Temporaries are known by their leading dot; a new file under another name does not fail this
    // loop.
    for (const std::string& name : skyweave::testing::new_names(before, after)) {
      EXPECT_NE(name[0], '.') << "a temporary is left: " << name;
    }
    // A file that has gone compares as an empty string, so a removed input that held bytes fails
    // here just as a rewritten one does.
    for (const auto& [name, bytes] : before) {
      EXPECT_EQ(after.count(name) ? after.at(name) : std::string(), bytes) << name << " changed";
    }
  }
}

}  // namespace
