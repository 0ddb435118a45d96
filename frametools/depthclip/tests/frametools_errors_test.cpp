// cellmend's and depthclip's refusals, one table: each ends the run with
// its message and code before any output is written, and an older output
// is left as it was; and both tools' usage text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frametools/common/tests/frame_checks.h"
#include "synth/fits_frames.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// The inputs of every row: a 24 x 20 frame and coverage map, a bad mask
// of its size and one of another, namelists, and an older output.
void write_inputs(const TempDir& d) {
  // The size and pixel count must agree: 24 x 20 is 480 pixels, each 0.9. The description is used
  // again for the bad mask, so an accepted pair differs in nothing that a size check could see.
  FrameDescription f;
  f.nx = 24;
  f.ny = 20;
  skyweave::synth::write_float_image(d.file("f.fits"), f, std::vector<float>(24 * 20, 0.9f));
  skyweave::synth::write_mask(d.file("bad.fits"), f, {{5, 5, 1}});
  // One row more and the same width, so the size refusal for bad21.fits rests on the height alone.
  FrameDescription other = f;
  other.ny = 21;
  skyweave::synth::write_mask(d.file("bad21.fits"), other, {{5, 5, 1}});
  // Both negative values come in through namelists. In framesave's refusal table a bare -1 on the
  // command line is reported as an unknown argument, so a value given that way need not reach the
  // range check.
  skyweave::synth::write_text_file(
      d.file("bv.nl"), skyweave::synth::class_namelist("CELLMEND", {{"Bad_Mask_Value", "-1"}}));
  skyweave::synth::write_text_file(
      d.file("minb.nl"),
      skyweave::synth::class_namelist("DEPTHCLIP", {{"Min_Block_Coverage", "-0.2"}}));
  // Plain text and no FITS file, so a run that opened it for writing or replaced it would change
  // the bytes compared at the end.
  skyweave::synth::write_text_file(d.file("old.fits"), "an older output");
}

// A row passes only when message, code and folder contents all agree: a tool that reports its
// error after touching the output still fails.
TEST(FrametoolsErrors, EachEndsTheRunBeforeAnyOutput) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string message;
    // The function number stands above bit 16 and the message number below it: 0x270048 is
    // function 0x27 and message 0x48.
    long code;
  };
  // The list leaves out -bv on purpose. As it stands it is the row for a mask value not given, and
  // other rows append what they need.
  const std::vector<std::string> mend = {"-i", "f.fits", "-im", "bad.fits", "-of", "old.fits"};
  // The first list is taken by value, so appending changes a copy and mend stays the same for the
  // next row.
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Each row spoils one thing in an otherwise plausible call, so the message names the check that
  // fired. Rows that name f.fits as the output also put the input at risk, which the folder
  // comparison covers.
  const std::vector<Case> cases = {
      {"cellmend", with(mend, {"-bv", "1", "-repmode", "Mean_replacement"}),
       "ERROR: CELLMEND: replacement mode Mean_replacement is not recognized", 0x270051},
      {"cellmend",
       {"-i", "f.fits", "-im", "bad21.fits", "-bv", "1", "-of", "old.fits"},
       "input image and BadMask are of different sizes",
       0x270048},
      {"cellmend", mend, "mask value is not given", 0x260040},
      {"cellmend", with(mend, {"-n", "bv.nl"}), "mask value should be positive", 0x260049},
      {"cellmend",
       {"-i", "f.fits", "-im", "bad.fits", "-bv", "1", "-of", "f.fits"},
       "output would replace its input",
       0x1E0046},
      {"depthclip",
       {"-i", "f.fits", "-o", "old.fits", "-mins", "1.5"},
       "ERROR: DEPTHCLIP: Single Pixel Coverage Threshold is out of range",
       0x420049},
      // The parameter reader takes no NaN, so a NaN threshold never zeroes the map.
      {"depthclip",
       {"-i", "f.fits", "-o", "old.fits", "-mins", "nan"},
       "couldn't read a double from the value of Min_Single_Coverage 'nan'",
       0x260049},
      {"depthclip",
       {"-i", "f.fits", "-o", "old.fits", "-n", "minb.nl"},
       "Block Pixel Coverage Threshold is out of range",
       0x420049},
      {"depthclip", {"-o", "old.fits"}, "missing input filename", 0x250057},
      {"depthclip", {"-i", "f.fits"}, "missing input filename", 0x250057},
      {"depthclip", {"-i", "f.fits", "-o", "f.fits"}, "output would replace its input", 0x1E0046},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.program << " " << c.message);
    // A fresh folder for each row keeps one run's damage from showing up in the next.
    TempDir d;
    write_inputs(d);
    // Taken after the inputs are written and before the tool starts; any other order would count
    // the test's own files as changes or miss the tool's.
    const skyweave::testing::FolderFiles before = skyweave::testing::folder_files(d.path());
    const ProgramResult r = frametools::testing::run_tool(c.program, d.path(), c.args);
    frametools::testing::expect_fatal_run(r, c.message, c.code);
    // The whole folder is compared and not just old.fits, so an altered input or a stray new file
    // fails the row as well.
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(d.path()));
  }
}

// Usage comes from a run without arguments, which counts as a fatal end. Unknown arguments only
// draw a warning, so those runs must still exit with 0.
TEST(FrametoolsErrors, UsageTextsAndUnknownArguments) {
  // The loop variable is a std::string made from each literal, which the path and message
  // concatenations below rely on.
  for (const std::string program : {"cellmend", "depthclip"}) {
    SCOPED_TRACE(program);
    TempDir d;
    const ProgramResult usage = skyweave::testing::run_program(program, {}, d.path(), 30);
    const std::string want = skyweave::synth::read_text_file(
        skyweave::testing::source_dir() + "/frametools/" + program + "/tests/data/usage.txt");
    // Only the start of the output is compared, since more may follow the usage text. An output
    // shorter than the file gives a shorter substring and fails without throwing.
    EXPECT_EQ(usage.output.substr(0, want.size()), want);
    frametools::testing::expect_fatal_run(usage, "Usage: " + program, 0x1C004B);
  }
  TempDir d;
  write_inputs(d);
  // One command mixes options cellmend knows, numbered ones such as -m7 and -mv12 among them, with
  // -mq, which it does not.
  const ProgramResult mend = frametools::testing::run_tool(
      "cellmend", d.path(),
      {"-i", "f.fits", "-im", "bad.fits", "-bv", "1", "-of", "out.fits", "-m7", "x", "-mv12", "3",
       "-nmask", "0", "-vv", "-mq"});
  EXPECT_EQ(mend.exit_status, 0) << mend.output;
  // The option -nmask is known to cellmend but not to depthclip, so the same word must pass
  // silently there and be warned about here.
  const ProgramResult clip = frametools::testing::run_tool(
      "depthclip", d.path(), {"-i", "f.fits", "-o", "clip.fits", "-vv", "-m1", "-nmask"});
  EXPECT_EQ(clip.exit_status, 0) << clip.output;
  // The closing quote and newline belong to the search text, so a warning about -m12 would not be
  // taken for one about -m1.
  auto warned = [](const ProgramResult& r, const std::string& arg) {
    return r.output.find("argument on the command line \"" + arg + "\" is not known\n") !=
           std::string::npos;
  };
  for (const char* known : {"-m7", "-mv12", "-nmask", "-vv", "-bv"})
    EXPECT_FALSE(warned(mend, known));
  EXPECT_TRUE(warned(mend, "-mq"));
  EXPECT_FALSE(warned(clip, "-vv"));
  EXPECT_TRUE(warned(clip, "-m1"));
  EXPECT_TRUE(warned(clip, "-nmask"));
}

}  // namespace
