// tesswarpflag's set-up end to end: its usage and the mask and
// pointing-image list rules (a run that passes them projects its masks, one
// that does not writes nothing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/run_program.h"

using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;
using skyweave::testing::run_program;

namespace {

// Compared character for character within the output, so tabs, trailing blanks and blank lines
// count.
const char* const kUsage =
    "Usage:\n\n"
    "Required arguments:\n"
    "-n\tnamelist filename\n"
    "-i \tfilename containing the list of the input masks or a FITS file \n"
    "-fi\tfilename defining the GRF input table \n"
    "Optional arguments:\n"
    "-b \tfilename defining the list of input BCD images \n"
    "        This is required if mask images do not contain pointing data\n"
    "-fo\tfilename defining the GRF output table \n"
    "-o\tprefix to be used with output filenames\n"
    "-g \tfilename defining the Geometry output table \n"
    "-ms1 \tx value of input pixel sizes \n"
    "-ms2 \ty value of input pixel sizes \n"
    "-mr1\tx value of GRF_to_mosaic pixel size ratio\n"
    "-mr2\ty value of GRF_to_mosaic pixel size ratio\n"
    "-v\tputs the code in verbose mode\n\n";

TEST(TesswarpflagRun, WithoutArgumentsPrintsItsUsageAndTheDecodedStatus) {
  // With no arguments at all, the run must fail in the argument step and print the usage text.
  const ProgramResult r = run_program("tesswarpflag", {}, "", 20);
  EXPECT_EQ(r.exit_status, 64);
  EXPECT_NE(r.output.find(std::string("Error in command line arguments; required input not "
                                      "complete.\n\n") +
                          kUsage),
            std::string::npos)
      << r.output;
  // Message and function are matched as one string, so the two lines must follow each other
  // directly.
  EXPECT_NE(r.output.find("tesswarpflag Error Message      0x0014: REQ_ARGS_INCOMP.\n"
                          "tesswarpflag Error in Function  0x0020: PARSE_ARGS.\n"),
            std::string::npos)
      << r.output;
}

// One run of the list rules. A null message marks a run that must succeed, and function is then
// not read.
struct ListCase {
  const char* what;
  std::string masks, bcds;  // -i and -b values ("" no -b)
  const char* message;      // the decoded message of the end; null: the run succeeds
  const char* function;
};

// Lists: one mask with one pointing image, a mask list with a pointing
// list of its length, and the two mismatches.
TEST(TesswarpflagRun, MaskAndPointingListRules) {
  TempDir dir;
  skyweave::synth::FrameDescription f;
  f.nx = f.ny = 16;
  // Masks and pointing images are all written from the same description, so the cases differ only
  // in how many files are given and in what form.
  for (const char* name : {"m1.fits", "m2.fits", "b1.fits", "b2.fits"}) {
    skyweave::synth::write_frame(dir.file(name), f);
  }
  skyweave::synth::write_list_file(dir.file("masks.lst"), {"m1.fits", "m2.fits"});
  skyweave::synth::write_list_file(dir.file("bcds.lst"), {"b1.fits", "b2.fits"});
  skyweave::synth::write_list_file(dir.file("bcd1.lst"), {"b1.fits"});
  // A 16 x 16 grid with its reference pixel in the middle, (16 + 1) / 2 = 8.5, and pixels of about
  // one arcsecond.
  skyweave::synth::write_text_file(dir.file("grid.tbl"),
                                   "\\real CRVAL1 = 150.0\n\\real CRVAL2 = 2.0\n"
                                   "\\real CRPIX1 = 8.5\n\\real CRPIX2 = 8.5\n"
                                   "\\real CDELT1 = -0.000277778\n\\real CDELT2 = 0.000277778\n"
                                   "\\real CROTA2 = 0.0\n\\int NAXIS1 = 16\n\\int NAXIS2 = 16\n");
  // Every mismatch case expects this same pair, so the refusal has to come from the list step and
  // not from a later one.
  const char* kMismatch = "0x0004: UNMATCHED NUMBER OF FILES.";
  const char* kList = "0x0006: GET_FLIST.";
  // Equal counts are not enough: the last case pairs one mask with a list that holds one image,
  // and is still refused because one side is a FITS file and the other a list. The two cases
  // before it fail on 2 masks against 1 pointing image. A mask list without pointing images passes
  // because these masks carry their own world coordinates.
  const std::vector<ListCase> cases = {
      {"one mask, one pointing image", "m1.fits", "b1.fits", nullptr, nullptr},
      {"mask list, pointing list alike", "masks.lst", "bcds.lst", nullptr, nullptr},
      {"mask list and no pointing images", "masks.lst", "", nullptr, nullptr},
      {"mask list, one pointing image", "masks.lst", "b1.fits", kMismatch, kList},
      {"mask list, shorter pointing list", "masks.lst", "bcd1.lst", kMismatch, kList},
      {"one mask, a pointing list", "m1.fits", "bcd1.lst", kMismatch, kList},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"-i", c.masks, "-fi", "grid.tbl"};
    // An empty bcds leaves the option out altogether, which is how the case without pointing
    // images is run.
    if (!c.bcds.empty()) args.insert(args.end(), {"-b", c.bcds});
    // Taken anew for each case, because the cases share one folder and the successful runs before
    // leave their outputs in it.
    const auto before = skyweave::testing::folder_files(dir.path());
    const ProgramResult r = run_program("tesswarpflag", args, dir.path(), 20);
    if (c.message == nullptr) {
      EXPECT_EQ(r.exit_status, 0) << r.output;
      // A successful run has no error lines to look for and does write files, so the checks below
      // would not apply.
      continue;
    }
    EXPECT_EQ(r.exit_status, 64);
    // The run of blanks is part of the match: the program pads this label to line up with the
    // function line.
    EXPECT_NE(r.output.find(std::string("tesswarpflag Error Message      ") + c.message),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(std::string("tesswarpflag Error in Function  ") + c.function),
              std::string::npos);
    // A refused run must leave the folder as it was, with no output mask or list started before
    // the mismatch was found.
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
  }
}

}  // namespace
