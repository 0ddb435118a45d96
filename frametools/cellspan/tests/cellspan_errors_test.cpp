// cellspan's refusals: each ends the run with its message and status code
// and writes nothing, and an older map of the output's name stays as it
// was; the usage text and the unknown-argument warning.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frametools/cellspan/tests/cellspan_fixture.h"
#include "synth/text_files.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// Searched for as one piece in the output, so the order of the lines and the blanks before some
// line ends count too.
const char kUsage[] =
    "Usage: cellspan\n"
    "       -n <input_namelist_fname> (Optional)\n"
    "       -i FITS_In_Filename (Namelist or required)\n"
    "       -it Table_In_Filename (Optional)\n"
    "       -o FITS_Out_Filename (Namelist or required)\n"
    "       -or FITS_RelativeOut_Filename (Optional)\n"
    "       -log Log_Filename (Optional)\n"
    "       -a Ancillary_File_Path (Optional)\n"
    "       -d  (prints debug statements) \n"
    "       -v  (verbose output)          \n"
    "       -vv (superverbose output)\n\n"
    " The program produces the area map corresponding to the input array\n"
    " The area corrections are based on the CD matrix and the distortion coefficients\n"
    " The units of the output image are arcsec^2\n"
    " assuming that the CD matrix is in the units of degrees. \n"
    " It also produces the relative area map of the ratio of input array pixel areas\n"
    " to the area of the rectangular pixel with the CDELT1 and CDELT2 of the input array\n";

// A SIP frame written with one change to its header.
void write_variant(const TempDir& d, const std::string& name, const std::string& omit,
                   const std::vector<std::string>& cards) {
  FrameDescription frame = cellspan_test::base_frame();
  skyweave::synth::set_frame_sip(frame, 3, 1.5, 0, 7);
  // To replace a keyword, a case omits it here and passes the new card in `cards`; to remove one,
  // it omits it and passes no card.
  if (!omit.empty()) frame.omit_keywords.push_back(omit);
  frame.extra_cards = cards;
  skyweave::synth::write_frame(d.file(name), frame);
}

// Each case gets a fresh directory with the same set of files, so no case can see what an earlier
// one left behind and the rows can stand in any order.
TEST(CellspanErrors, EachEndsTheRunWithoutWritingAMap) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> messages;
    long code;
  };
  // A code holds two halves: the upper 16 bits are printed as the function and the lower 16 as the
  // status. 0x270059 must give "from Function 0x0027" and "Status Message: 0x0059". Most rows name
  // old.fits as the output, a file that exists already, so a map written before the refusal would
  // show up as changed bytes.
  const std::vector<Case> cases = {
      {"no arguments", {}, {kUsage}, 0x1C004B},
      {"neither frame nor table",
       {"-o", "old.fits"},
       {"ERROR: CELLSPAN: Either input fitsfile or table should be given \n"},
       0x270040},
      {"a frame and a table",
       {"-i", "frame.fits", "-it", "t.tbl", "-o", "old.fits", "-or", "old_rel.fits"},
       {"Warning: both input fitsfile and table are given!\nThe fitsfile will be ignored!\n",
        "ERROR: CELLSPAN: Sorry, table input is not implemented yet  in t.tbl\n"},
       0x270059},
      {"a table alone",
       {"-it", "t.tbl", "-o", "old.fits"},
       {"Sorry, table input is not implemented yet"},
       0x270059},
      {"CD2_1 missing",
       {"-i", "no_cd21.fits", "-o", "old.fits", "-or", "old_rel.fits"},
       {"ERROR: CELLSPAN: Need 4 elements of the CD matrix in the header of the input file  in "
        "no_cd21.fits\n"},
       0x270040},
      {"no distortion suffix",
       {"-i", "tan.fits", "-o", "old.fits"},
       {"The input image header has no distortion coefficients  in tan.fits"},
       0x270040},
      {"an order of 12",
       {"-i", "order12.fits", "-o", "old.fits"},
       {"Couldn't read the distortion coefficients in the input image header  in order12.fits"},
       0x270051},
      {"no area map named", {"-i", "frame.fits"}, {"missing input filename"}, 0x250057},
      {"the area map over the frame",
       {"-i", "frame.fits", "-o", "frame.fits"},
       {"output would replace its input"},
       0x1E0046},
      {"the relative map over the frame",
       {"-i", "frame.fits", "-o", "new.fits", "-or", "frame.fits"},
       {"output would replace its input"},
       0x1E0046},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    write_variant(d, "frame.fits", "", {});
    write_variant(d, "no_cd21.fits", "CD2_1", {});
    // CTYPE1 is swapped for a plain TAN type, which leads to the result 0 of the coefficient
    // reader: no distortion, as opposed to an unreadable one.
    write_variant(d, "tan.fits", "CTYPE1", {skyweave::synth::fits_card("CTYPE1", "RA---TAN")});
    // The suffix stays and only the order is replaced, so this frame reaches the other refusal,
    // the result -1 for coefficients that can't be read.
    write_variant(d, "order12.fits", "A_ORDER", {skyweave::synth::fits_card("A_ORDER", 12)});
    // A table of one column and one row. The table overload of Read_Input prints its message
    // without looking at the contents.
    skyweave::synth::write_text_file(d.file("t.tbl"), "|x|\n|d|\n 1.0\n");
    // Plain text is enough for the older maps, since they are only compared byte by byte and not
    // read as FITS.
    skyweave::synth::write_text_file(d.file("old.fits"), "an older map");
    skyweave::synth::write_text_file(d.file("old_rel.fits"), "an older relative map");
    // The names and bytes of all files just before the run, which the checks at the end of the
    // loop compare with.
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& e : fs::directory_iterator(d.path())) {
      before.push_back({e.path().filename().string(), cellspan_test::file_bytes(e.path())});
    }
    // run_cellspan adds "-a" and a folder to whatever it is given, so the case without arguments
    // has to start the program directly; otherwise the command line would not be empty.
    const ProgramResult r = c.args.empty()
                                ? skyweave::testing::run_program("cellspan", {}, d.path())
                                : cellspan_test::run_cellspan(d, c.args);
    for (const std::string& m : c.messages)
      EXPECT_NE(r.output.find(m), std::string::npos) << r.output;
    // An exit status keeps only the low 8 bits of the code: 0x270059 ends with 0x59, which is 89,
    // and 0x1C004B with 0x4B, which is 75.
    EXPECT_EQ(r.exit_status, static_cast<int>(c.code & 0xFF)) << r.output;
    if (!c.args.empty()) {
      char line[64];
      // Four hex digits with leading zeros, so the status 0x40 is looked for as 0x0040.
      std::snprintf(line, sizeof line, "Status Message: 0x%04lx", c.code & 0xFFFF);
      EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
      std::snprintf(line, sizeof line, "from Function 0x%04lx", c.code >> 16);
      EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    }
    // An equal count and unchanged bytes under every earlier name together show that no file was
    // added, removed or rewritten. The count is what catches a new name, such as new.fits in the
    // last case.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(d.path())) {
      ++files;
      (void)e;
    }
    EXPECT_EQ(files, before.size()) << "a file was written";
    // A file that has vanished reads as an empty string, so it fails here as well.
    for (const auto& [name, bytes] : before) {
      EXPECT_EQ(cellspan_test::file_bytes(d.file(name)), bytes) << name;
    }
  }
}

// The unknown "-zz" stands before "-vv" and "-log", so the run also shows that the options after
// it are still taken.
TEST(CellspanErrors, UnknownArgumentsAreReportedAndTheRunGoesOn) {
  TempDir d;
  write_variant(d, "frame.fits", "", {});
  const ProgramResult r = cellspan_test::run_cellspan(
      d, {"-i", "frame.fits", "-o", "area.fits", "-zz", "-vv", "-log", "run.log"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find("argument on the command line \"-zz\" is not known\n"),
            std::string::npos);
  EXPECT_EQ(r.output.find("\"-vv\" is not known"), std::string::npos);
  // Stops the test here when there is no log, since the next lines read it.
  ASSERT_TRUE(fs::exists(d.file("run.log")));
  const std::string log = skyweave::synth::read_text_file(d.file("run.log"));
  // The log repeats the parameters of the run, and the output name in it shows that "-o" was
  // understood despite the unknown option.
  EXPECT_NE(log.find("FITS_Out_Filename = area.fits"), std::string::npos) << log;
}

}  // namespace
