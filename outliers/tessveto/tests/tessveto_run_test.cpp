// Runs the built tessveto over rows of command lines and namelists; each
// row asserts the exit status, the decoded lines and the key messages.
// Also the decode tables, as differences from tesscull's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outliers/tessveto/tessveto.h"
#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::TempDir;
using skyweave::synth::write_list_file;
using skyweave::synth::write_text_file;
using skyweave::testing::ProgramResult;

// One run of the program and what its output must show. A zero exit_status makes the test ignore
// message and function, so passing rows leave both empty; any other status makes both required.
// Both are plain strings side by side, so swapping them still compiles and shows up only as a
// failing row.
struct ArgsRow {
  const char* what;
  // Words after the program's name, which the test passes separately. File names are bare because
  // they refer to the fixture's directory.
  std::vector<std::string> args;
  int exit_status;
  std::string message;   // decoded "0x%04x: NAME" of the message, when it fails
  std::string function;  // decoded "0x%04x: NAME" of the function
  // Substrings that must occur somewhere in the output; neither their order nor their number of
  // occurrences is checked.
  std::vector<std::string> present;
  // Substrings that must not occur. A short piece such as "unknown argument" rules out every
  // longer line that contains it.
  std::vector<std::string> absent;
};

// Two frames and their masks with their lists; "short.lst" holds one name
// only. The maps and coverage files named in the lists do not exist.
void write_fixture(const TempDir& dir) {
  // The masks are written from this same description, so they agree with the frames in size.
  skyweave::synth::FrameDescription frame;
  frame.nx = 8;
  frame.ny = 6;
  for (const char* name : {"f1.fits", "f2.fits"}) {
    skyweave::synth::write_frame(dir.file(name), frame);
  }
  for (const char* name : {"m1.fits", "m2.fits"}) {
    skyweave::synth::write_mask(dir.file(name), frame, {{1, 1, 1}});
  }
  write_list_file(dir.file("frames.lst"), {"f1.fits", "f2.fits"});
  write_list_file(dir.file("masks.lst"), {"m1.fits", "m2.fits"});
  // Two names, matching the two frames, let this list pass the count check, so the row that uses
  // it fails only when d1.fits is opened.
  write_list_file(dir.file("maps.lst"), {"d1.fits", "d2.fits"});
  // One name against two frames triggers the count mismatch. The file x1.fits is never written,
  // yet the expected error is the mismatch and not a failed open.
  write_list_file(dir.file("short.lst"), {"x1.fits"});
  // Same names as frames.lst, but written with the final argument false; the row using it expects
  // f2.fits to be echoed in full.
  write_list_file(dir.file("unended.lst"), {"f1.fits", "f2.fits"}, false);
  // Three names against two frames: a coverage list is not held to the frame count, and its row
  // expects Num_Covs = 3 with a last index of 2.
  write_list_file(dir.file("tiles.lst"), {"t1.fits", "t2.fits", "t3.fits"});
  // Complete without any other option, as it gives the image list, the mask list and the mask bit.
  // Its verbose = 1 matters to two rows: alone it produces the echo, and together with -v the echo
  // disappears.
  write_text_file(dir.file("veto.nl"),
                  " &TESSVETOIN\n IMAGE_FNAMES_IN = 'frames.lst',\n MASK_FNAMES = 'masks.lst',\n"
                  " MASK_RH_BIT = 4,\n verbose = 1,\n Comment = 'x',\n &END\n");
}

// The smallest option set that runs to exit status 0. Taking away -bm or -im gives the rows that
// report a missing bit or a missing list, so rows about other options can build on it without
// tripping those checks.
const std::vector<std::string> kMasksAlone = {"-id", "frames.lst", "-im", "masks.lst", "-bm", "0"};

// Appends to a copy, so the shared base stays unchanged between rows. The added words come last,
// which is what leaves a lone "-tb" without a value at the end of the line.
std::vector<std::string> masks_alone_and(std::vector<std::string> more) {
  std::vector<std::string> all = kMasksAlone;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// Serves as the sign that verbose mode is on: rows list it as present or absent to tell the two
// states apart. It holds the name frames.lst, so it fits only runs that use that list.
const char* kEcho = "tessveto_parse_args: Input BCD List File = \tframes.lst\n";
// Separates a missing input from a syntax error: some syntax rows list this text as absent
// although the usage text appears in both cases.
const char* kIncomplete = "Error in command line arguments; required input not complete.\n\n";
const char* kSyntax = "parse_args: command line syntax error\n";
// Matched byte for byte, so the wording has to stay exactly as the program prints it. The
// dual-list mismatch is printed only in verbose mode, while the mask-list mismatch appears without
// -v.
const char* kDualMismatch =
    "Num of files in the Dual Outlier file short.lst does not match with with number of images\n";

std::vector<ArgsRow> args_rows() {
  // Message and function codes are numbered independently: 0x0014 is REQ_ARGS_INCOMP as a message
  // but READ_DATA as a function. Here required and syntax are messages, parse and flist are
  // functions.
  const std::string required = "0x0014: REQ_ARGS_INCOMP";
  const std::string parse = "0x0020: PARSE_ARGS";
  const std::string syntax = "0x0018: CL_ARGS_INCRT";
  const std::string flist = "0x0006: GET_FLIST";
  // Many rows work in contrast with a neighbour. Each -v flips verbose, so one turns it on and two
  // turn it off. A -cm value ending in exactly ".fits" is taken as a map and fails in READ_COVG,
  // while cov.FITS, cov.fits.gz and covlist.txt are opened as lists and fail in GET_FLIST. Bit
  // numbers are tried at the edges: 15 passes, 16 and -1 are refused. In the last row the
  // namelist's bit 4 would be valid, so the range error proves that -bm 16 replaced it.
  return {
      {"no arguments",
       {},
       64,
       required,
       parse,
       {kIncomplete, "Image list missing.\n",
        "Usage:\n\nRequired arguments:\n-n\tNamelist filename\n"
        "-id\tFilename containing the list of the input BCD images files\n\nOptional arguments:\n",
        "-v\tPuts the code in verbose mode\n\n"},
       {}},
      {"no mask and no map list",
       {"-id", "frames.lst"},
       64,
       required,
       parse,
       {"No mask list or outlier lists.\n"},
       {}},
      {"masks without their radiation-hit bit",
       {"-id", "frames.lst", "-im", "masks.lst"},
       64,
       required,
       parse,
       {"Radhit mask bit not set.\n"},
       {}},
      {"masks alone need no threshold", kMasksAlone, 0, "", "", {}, {}},
      {"a map list needs RM_THRESH",
       {"-id", "frames.lst", "-io", "maps.lst"},
       64,
       required,
       parse,
       {"No RM Threshold given.\n"},
       {}},
      {"a map list with its threshold",
       {"-id", "frames.lst", "-io", "maps.lst", "-t", "0.5"},
       64,
       "0x0011: FOPEN_FAILED",
       "0x0014: READ_DATA",
       {"rmask_compute:Error in opening FITS File for d1.fits\n"},
       {}},
      {"refine mode without a dual list",
       masks_alone_and({"-ro"}),
       64,
       required,
       parse,
       {"Use of Refine Outlier requires Dual Outlier list.\n"},
       {}},
      {"an option value missing at the end",
       masks_alone_and({"-tb"}),
       64,
       syntax,
       parse,
       {kSyntax, "Usage:\n"},
       {kIncomplete}},
      {"a word that is no option's value",
       masks_alone_and({"stray"}),
       64,
       syntax,
       parse,
       {kSyntax},
       {}},
      {"the value after -tb is only its own, and -v is no number",
       masks_alone_and({"-tb", "-v"}),
       64,
       syntax,
       parse,
       {"tessveto_parse_args: value of -tb is not a number: -v\n", kSyntax},
       {kEcho}},
      {"a bit number with no leading number",
       masks_alone_and({"-br", "abc"}),
       64,
       syntax,
       parse,
       {"tessveto_parse_args: value of -br is not a number: abc\n", kSyntax},
       {}},
      {"the leading number of 3.5 is bit 3",
       masks_alone_and({"-br", "3.5", "-v"}),
       0,
       "",
       "",
       {"tessveto_parse_args: Rmask Radhit Bit = \t3\n"},
       {}},
      {"-v once echoes",
       masks_alone_and({"-v"}),
       0,
       "",
       "",
       {kEcho, "tessveto_parse_args: Input Radhit Bit = \t0\n", "Num_Images = 2\n",
        "i 1 Mask image[m2.fits]\n", "tessveto_exit: Memory Deallocated.\n"},
       {"Input DD outliers"}},
      {"-v twice leaves verbose off", masks_alone_and({"-v", "-v"}), 0, "", "", {}, {kEcho}},
      {"a dual list one short, quiet",
       masks_alone_and({"-dd", "short.lst", "-t", "1"}),
       64,
       "0x0004: UNMATCHED NUMBER OF FILES",
       flist,
       {},
       {kDualMismatch}},
      {"a dual list one short, verbose",
       masks_alone_and({"-dd", "short.lst", "-t", "1", "-v"}),
       64,
       "0x0004: UNMATCHED NUMBER OF FILES",
       flist,
       {kDualMismatch},
       {}},
      {"a mask list one short always says so",
       {"-id", "frames.lst", "-im", "short.lst", "-bm", "0"},
       64,
       "0x0004: UNMATCHED NUMBER OF FILES",
       flist,
       {"Num of files in the Mask file short.lst does not match with with number of images\n"},
       {}},
      {"a list that does not open",
       {"-id", "none.lst", "-im", "masks.lst", "-bm", "0"},
       64,
       "0x0011: FOPEN_FAILED",
       flist,
       {" get_list : cannot open file: none.lst\n"},
       {}},
      {"a coverage map is not opened by the lists",
       masks_alone_and({"-cm", "cov.fits"}),
       64,
       "0x0011: FOPEN_FAILED",
       "0x0009: READ_COVG",
       {" read_data: Warning there is no cov.fits!!\n"},
       {" get_list : cannot open file"}},
      {"cov.FITS is a list",
       masks_alone_and({"-cm", "cov.FITS"}),
       64,
       "0x0011: FOPEN_FAILED",
       flist,
       {" get_list : cannot open file: cov.FITS\n"},
       {}},
      {"cov.fits.gz is a list",
       masks_alone_and({"-cm", "cov.fits.gz"}),
       64,
       "0x0011: FOPEN_FAILED",
       flist,
       {" get_list : cannot open file: cov.fits.gz\n"},
       {}},
      {"covlist.txt is a list",
       masks_alone_and({"-cm", "covlist.txt"}),
       64,
       "0x0011: FOPEN_FAILED",
       flist,
       {" get_list : cannot open file: covlist.txt\n"},
       {}},
      {"a list of coverage tiles",
       masks_alone_and({"-cm", "tiles.lst", "-v"}),
       0,
       "",
       "",
       {"i 2 covgs[t3.fits]\n", "Num_Covs = 3\n"},
       {}},
      {"list lines keep their last character",
       {"-id", "unended.lst", "-im", "masks.lst", "-bm", "0", "-v"},
       0,
       "",
       "",
       {"i 0 image[f1.fits]\n", "i 1 image[f2.fits]\n"},
       {}},
      {"-x is an unknown argument",
       masks_alone_and({"-x"}),
       0,
       "",
       "",
       {"tessveto_parse_args: unknown argument\n"},
       {}},
      {"-bx is passed over in silence",
       masks_alone_and({"-bx"}),
       0,
       "",
       "",
       {},
       {"unknown argument"}},
      {"a bit number of 16",
       masks_alone_and({"-bo", "16"}),
       64,
       syntax,
       parse,
       {kSyntax, "Bit numbers must lie between 0 and 15.\n", "Usage:\n"},
       {kIncomplete}},
      {"a negative bit number",
       masks_alone_and({"-br", "-1"}),
       64,
       syntax,
       parse,
       {"Bit numbers must lie between 0 and 15.\n"},
       {}},
      {"bit 15 is allowed", masks_alone_and({"-bb", "15", "-bm", "15"}), 0, "", "", {}, {}},
      {"the namelist alone; the key verbose and -v cancel",
       {"-n", "veto.nl", "-v"},
       0,
       "",
       "",
       {},
       {kEcho}},
      {"the namelist's values",
       {"-n", "veto.nl"},
       0,
       "",
       "",
       {kEcho, "tessveto_parse_args: Input Radhit Bit = \t4\n",
        "tessveto_parse_namelist: Namelist File = \tveto.nl\n"},
       {}},
      {"an option wins over its key",
       {"-n", "veto.nl", "-bm", "16"},
       64,
       syntax,
       parse,
       {"Bit numbers must lie between 0 and 15.\n"},
       {}},
  };
}

// The fixture is written once and the rows run in order in one directory, so files left by an
// earlier run are still there for later ones. The checks are EXPECT, not ASSERT, so one failing
// row does not hide the rest.
TEST(TessvetoRun, CommandLineRows) {
  TempDir dir;
  write_fixture(dir);
  for (const ArgsRow& row : args_rows()) {
    // Adds the row's description to each failure below, since the line numbers are the same for
    // all rows.
    SCOPED_TRACE(row.what);
    const ProgramResult r = skyweave::testing::run_program("tessveto", row.args, dir.path(), 20);
    EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
    // Required of failing runs too, so the banner must come out before the arguments are refused.
    // A change of the version text fails every row.
    EXPECT_NE(r.output.find("Pipeline Module TESSVETO Version 4.7\n"), std::string::npos);
    if (row.exit_status == 0) {
      EXPECT_EQ(r.output.find("tessveto Error Message"), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("exit code 0\n"), std::string::npos) << r.output;
    } else {
      // The closing period and newline anchor the end of the name, so a longer name that merely
      // starts with the expected one does not match. The run of spaces is part of the match.
      EXPECT_NE(r.output.find("tessveto Error Message      " + row.message + ".\n"),
                std::string::npos)
          << r.output;
      EXPECT_NE(r.output.find("tessveto Error in Function  " + row.function + ".\n"),
                std::string::npos)
          << r.output;
    }
    for (const std::string& text : row.present) {
      EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n---\n" << r.output;
    }
    for (const std::string& text : row.absent) {
      EXPECT_EQ(r.output.find(text), std::string::npos) << text << "\n---\n" << r.output;
    }
  }
}

// Feeds one code to both decoders, because a code may be known to one table and not the other:
// 0x1A has the message WRITE_DATA but no function, and 0x09 has the function READ_COVG but no
// message.
TEST(TessvetoRun, DecodeTablesDifferFromTesscullsWhereTheyShould) {
  struct Row {
    int code;
    const char* function;
    const char* message;
  };
  // Texts are compared whole, so the trailing space after "GRFS" counts, as does the period that
  // ends "Unknown function." but not "Unknown error".
  const Row rows[] = {
      {0x04, "GRF_UPDATE", "UNMATCHED NUMBER OF FILES"},
      {0x05, "READ_MASK", "PROJECTION_FAILS"},
      {0x08, "GRFS_READ", "TWO_PLANE_ERROR"},
      {0x09, "READ_COVG", "Unknown error"},
      {0x0A, "Unknown function.", "Unknown error"},
      {0x03, "INIT", "Unknown error"},
      {0x13, "GEOM_TRANS", "NO_ARGS"},
      {0x15, "COPY_HDR", "BAD_FITS_HDR"},
      {0x17, "MAT_INVERT", "INCRT_ARRAY"},
      {0x18, "KEYWORDS", "CL_ARGS_INCRT"},
      {0x1A, "Unknown function.", "WRITE_DATA"},
      {0x1D, "OUTPUT_FLUXES", "Unknown error"},
      {0x1E, "OUTPUT_MAGS", "MISSING_COLUMN in input GRFS "},
      {0x1F, "OUTPUT", "COV MAP ARRAY OUT OF BOUND"},
      {0x20, "PARSE_ARGS", "BAD_HDR_READ"},
      {0x21, "Unknown function.", "UNMATCHED KEYWORDS"},
      {0x11, "COMPUTE_RESULTS", "FOPEN_FAILED"},
  };
  for (const Row& row : rows) {
    // The decoders write into the caller's buffers, which start uninitialised; each must leave a
    // terminated string for the comparisons below.
    char function[kTessvetoName];
    char message[kTessvetoName];
    tessveto_decode_fcnname(row.code, function);
    tessveto_decode_message(row.code, message);
    // EXPECT_STREQ compares the characters, where EXPECT_EQ on these arrays would compare
    // addresses. A failure shows the code in hex without a prefix, so 0x1D reads 1d.
    EXPECT_STREQ(function, row.function) << std::hex << row.code;
    EXPECT_STREQ(message, row.message) << std::hex << row.code;
  }
}

}  // namespace
