// tessback's front: the built program over rows of command line, namelist,
// lists and geometry tables, each asserting its printed lines and code;
// and the list step in-process where the names it read are the point.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "reproject/tessback/tessback.h"
#include "synth/fits_frames.h"
#include "synth/regridded_frames.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::fits_card;
using skyweave::synth::FrameDescription;
using skyweave::synth::grf_grid;
using skyweave::synth::NamelistItems;
using skyweave::synth::pipeline_namelist;
using skyweave::synth::regridded_frame;
using skyweave::synth::TarnColumnSpec;
using skyweave::synth::TarnRow;
using skyweave::synth::TarnTableSpec;
using skyweave::synth::TempDir;
using skyweave::synth::write_float_image;
using skyweave::synth::write_frame;
using skyweave::synth::write_list_file;
using skyweave::synth::write_tarn_table;
using skyweave::synth::write_text_file;
using skyweave::testing::ProgramResult;
using skyweave::testing::run_program;

// The rows look for this text as one unbroken block, so the doubled blanks, the blank before a
// line end and the tabs all count. Changing an option's wording in the program means changing it
// here too.
const std::string kUsage =
    "Usage:\n\nRequired arguments:\n"
    "-n\tnamelist filename\n"
    "-id\tfilename containing the list of the input images data files\n"
    "-ii\tfilename containing the list of the input interpolated images data files\n"
    "-ri\tfilename containing the list of the input RMASK  data files\n"
    "-rm\tmask value for RMASK\n"
    "-ci\tfilename containing the list of the input coverage map data files\n"
    "Optional arguments:\n"
    "-ud\tfilename containing the list of the input images uncertainty data files\n"
    "-ui\tfilename containing the list of the input images interpolated uncertainty data "
    "files\n"
    "-o\tprefix to be used with output filenames\n"
    "-co\tsuffix to create the name of the output coverage maps\n"
    "-g\tfilename containing the gain correction FITS image  \n"
    "-l\tfile name containing the list of output images\n"
    "-b\tbmask filename 'calibration image status'\n"
    "-d\tdmask filename 'DCE pixel status'\n"
    "-p\tpmask filename 'hardware status'\n"
    "-fb\tbmask fatal bit template\n"
    "-fd\tdmask fatal bit template\n"
    "-fp\tpmask fatal bit template\n"
    "-v\tputs the code in verbose mode\n\n";
// Joined in front of kUsage where a required argument is absent, which also checks that the usage
// text follows at once after the blank line.
const std::string kIncomplete = "Error in command line arguments; required input not complete.\n\n";

// Resumes one character past each hit, so overlapping matches count: "aa" is found twice in "aaa".
// An empty part would give the text's length plus one.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// Pins the order and wording of the opening lines, the usage text, the decoded error pair and the
// closing line for an empty command line.
TEST(TessbackRun, WithoutArgumentsPrintsUsageOnceAndEndsWith64) {
  const ProgramResult r = run_program("tessback", {});
  EXPECT_EQ(r.exit_status, 64);
  const std::string& out = r.output;
  // rfind from position 0 can only match at the very start, so this is a starts-with check. It is
  // an ASSERT because the searches and substr calls below rely on that opening being there.
  ASSERT_EQ(out.rfind("Pipeline Module TESSBACK Version 3.3\nProcessing time ", 0), 0u) << out;
  // The processing time differs from run to run, so only the end of its line is located; the next
  // check then wants a blank line after it.
  const std::size_t time_end = out.find('\n', out.find("Processing time "));
  EXPECT_EQ(out.substr(time_end, 2), "\n\n");
  EXPECT_NE(out.find(kIncomplete + kUsage), std::string::npos) << out;
  EXPECT_EQ(count_of(out, "Usage:"), 1u);
  // Message line first, function line second. The text stops at "Time = " because what follows
  // changes with each run.
  const std::string tail =
      "tessback Error Message      0x0014: REQ_ARGS_INCOMP.\n"
      "tessback Error in Function  0x0020: PARSE_ARGS.\nTime = ";
  EXPECT_NE(out.find(tail), std::string::npos) << out;
  EXPECT_GE(out.size(), 13u);
  // "exit code 64\n" is 13 characters. On shorter output the subtraction would wrap round and
  // substr would throw, but the ASSERT on the opening text has already ended the test in that
  // case.
  EXPECT_EQ(out.substr(out.size() - 13), "exit code 64\n");
}

// A small input frame, its regridded frame, coverage map and rejection
// mask, so that a complete set-up runs through the frame loop.
void write_frame_set(const TempDir& d, const std::string& image, const std::string& regridded,
                     const std::string& coverage, const std::string& rmask) {
  // The frame is 8 by 8, which is why each pixel vector below holds 64 values. Change the size and
  // the vectors together.
  FrameDescription input;
  input.nx = input.ny = 8;
  input.background = 1.0;
  write_frame(d.file(image), input);
  FrameDescription grid = grf_grid(8, 8);
  FrameDescription out = regridded_frame(grid, 0, 0, 8, 8);
  // The card is added before the three float images are written, so the regridded frame, the
  // coverage map and the uncertainty image all carry it.
  out.extra_cards.push_back(fits_card("INT_MTHD", 1));
  write_float_image(d.file(regridded), out, std::vector<float>(64, 1.0f));
  write_float_image(d.file(coverage), out, std::vector<float>(64, 1.0f));
  // The name is the image's with "u" in front: a.fits gives ua.fits. The file is written for each
  // set, but a run sees it only when a row also writes a list naming it.
  write_float_image(d.file("u" + image), out, std::vector<float>(64, 0.5f));
  // Copied from the input frame, not the regridded one, so the mask has the input's size; only the
  // pixel type and the background differ.
  FrameDescription mask = input;
  mask.bitpix = 16;
  mask.background = 0.0;
  write_frame(d.file(rmask), mask);
}

// Two frames with every required list; rows change what they need.
struct Fixture {
  // The lists hold bare names in the same order, a before b, since an entry's position ties the
  // image to its regridded frame, coverage map and mask.
  explicit Fixture(const TempDir& d) : dir(d) {
    write_frame_set(d, "a.fits", "ra.fits", "ca.fits", "ma.fits");
    write_frame_set(d, "b.fits", "rb.fits", "cb.fits", "mb.fits");
    write_list_file(d.file("images.lst"), {"a.fits", "b.fits"});
    write_list_file(d.file("regrid.lst"), {"ra.fits", "rb.fits"});
    write_list_file(d.file("cov.lst"), {"ca.fits", "cb.fits"});
    write_list_file(d.file("rmask.lst"), {"ma.fits", "mb.fits"});
    // Its three files are not created: the rows that read this list fail on the count, three names
    // against two frames, before a file would matter.
    write_list_file(d.file("cov3.lst"), {"c1.fits", "c2.fits", "c3.fits"});
  }
  const TempDir& dir;
};

// A complete command line of option and value pairs. The names are bare, so they hold only for a
// run that is given the temp folder's path.
const std::vector<std::string> kBase = {"-id",     "images.lst", "-ii",       "regrid.lst", "-ci",
                                        "cov.lst", "-ri",        "rmask.lst", "-rm",        "1"};

// The base is taken by value, so kBase stays as it is. Extras go at the end, and the rows count on
// the later of two equal options winning: with({"-ci", "cov3.lst"}) passes cov.lst and then
// cov3.lst, and the mismatch is reported for cov3.lst.
std::vector<std::string> with(std::vector<std::string> extra,
                              std::vector<std::string> base = kBase) {
  base.insert(base.end(), extra.begin(), extra.end());
  return base;
}

// kBase less its "-rm 1" pair, for rows that leave out the rejection template or supply it another
// way.
std::vector<std::string> without_rm() {
  return {"-id", "images.lst", "-ii", "regrid.lst", "-ci", "cov.lst", "-ri", "rmask.lst"};
}

// Builds a table description without writing it. The column called "filename" gets the char type
// and the others int; the cells of a row must come in the order of the names.
TarnTableSpec geometry(const std::vector<std::string>& keyword_lines,
                       const std::vector<std::string>& names,
                       const std::vector<std::vector<std::string>>& rows) {
  TarnTableSpec t;
  t.keyword_lines = keyword_lines;
  for (const std::string& n : names)
    t.columns.push_back(TarnColumnSpec(n, 0, n == "filename" ? "char" : "int"));
  for (const auto& r : rows) t.rows.push_back(TarnRow(r));
  return t;
}

// The order must match the cells that row() returns, as nothing but position links the two.
const std::vector<std::string> kColumns = {"image_id", "ImageX",  "ImageY",
                                           "OffsetX",  "OffsetY", "filename"};

// Only the id and the name vary; each row has ImageX 10, ImageY 12, OffsetX 3 and OffsetY 4.
std::vector<std::string> row(int id, const std::string& name) {
  return {std::to_string(id), "10", "12", "3", "4", name};
}

// One run of the program. The two text lists default to empty, so a row can stop after its code.
struct RunRow {
  const char* what;
  // Runs after the fixture is written, so it may overwrite the fixture's files. With nullptr the
  // function is empty and the loop skips it.
  std::function<void(const TempDir&)> make;  // beyond the fixture
  std::vector<std::string> args;
  // The upper half names the function and the lower 16 bits the message: 0x60004 is message 0x04
  // from function 0x06. The process itself ends with 64 for each non-zero code here.
  int code;  // status code before the exit step
  // Each string is searched for on its own, so the order in which they are printed is not checked.
  std::vector<std::string> shown = {};
  std::vector<std::string> not_shown = {};
};

// Splits a code into the two lines the program prints. 0x9001E becomes message 0x001e and function
// 0x0009; %04x gives lower-case digits, and the comparison is exact.
std::string decoded(int code, const char* mtext, const char* ftext) {
  char buf[256];
  std::snprintf(
      buf, sizeof buf,
      "tessback Error Message      0x%04x: %s.\ntessback Error in Function  0x%04x: %s.\n",
      code & 0xFFFF, mtext, (code >> 16) & 0xFFFF, ftext);
  return buf;
}

// Looks at the lower 16 bits only. The texts are matched to the letter, including the blank that
// ends the 0x1E one.
const char* message_name(int code) {
  switch (code & 0xFFFF) {
    case 0x04:
      return "UNMATCHED NUMBER OF FILES";
    case 0x11:
      return "FOPEN_FAILED";
    case 0x12:
      return "COULDNOTREAD";
    case 0x14:
      return "REQ_ARGS_INCOMP";
    case 0x18:
      return "CL_ARGS_INCRT";
    case 0x1E:
      return "MISSING_COLUMN in input GRFS ";
    // A row with a message not listed above would look for "?" and fail, so a new code needs its
    // own case.
    default:
      return "?";
  }
}

// Keyed by the upper half of the code, so 0x1C0012 gives NAMELIST.
const char* function_name(int code) {
  switch (code >> 16) {
    case 0x06:
      return "GET_FLIST";
    case 0x1C:
      return "NAMELIST";
    case 0x20:
      return "PARSE_ARGS";
    default:
      // This is an expected text too: the geometry table's codes, 0x9 in the upper half, land
      // here. Its full stop is followed by the one decoded() adds, so the printed line ends in
      // two.
      return "Unknown function.";
  }
}

// Writes nl.txt under the section name TESSBACKIN. A row must also pass "-n nl.txt", or the file
// goes unread.
void namelist(const TempDir& d, const NamelistItems& items) {
  write_text_file(d.file("nl.txt"), pipeline_namelist("TESSBACKIN", items));
}

// Each row stands alone and starts from a fresh fixture, so rows can be added or moved freely.
std::vector<RunRow> run_rows() {
  // Longer than the 255 characters a list line may have, and too long for the prefix. The lambdas
  // copy it, because they run after this function has returned and its local is gone.
  const std::string long300(300, 'x');
  return {
      {"a complete set-up", nullptr, kBase, 0},
      {"one uncertainty list alone",
       [](const TempDir& d) {
         // The list is sound and its images exist, so the missing partner list is what makes the
         // input incomplete.
         write_list_file(d.file("unc.lst"), {"ua.fits", "ub.fits"});
       },
       with({"-ud", "unc.lst"}),
       0x200014,
       {kIncomplete + kUsage}},
      {"the other uncertainty list alone", nullptr, with({"-ui", "unc.lst"}), 0x200014},
      {"both uncertainty lists",
       [](const TempDir& d) {
         // One list serves both options; the row is about the two being given together, not about
         // their pixels.
         write_list_file(d.file("unc.lst"), {"ua.fits", "ub.fits"});
       },
       with({"-ud", "unc.lst", "-ui", "unc.lst"}), 0},
      {"no rejection template", nullptr, without_rm(), 0x200014},
      {"-rm 0 is a rejection template", nullptr, with({"-rm", "0"}, without_rm()), 0},
      {"RMASK_FATAL in the namelist is one too",
       [](const TempDir& d) {
         // Zero counts as given here just as "-rm 0" does, so the test for a template must not be
         // a test for non-zero.
         namelist(d, {{"RMASK_FATAL", "0"}});
       },
       with({"-n", "nl.txt"}, without_rm()), 0},
      {"a namelist without the section",
       [](const TempDir& d) {
         // The section marker is there but the name is another one. kBase is complete by itself,
         // so the row also shows that a namelist which cannot be read ends the run even when it is
         // not needed.
         write_text_file(d.file("nl.txt"), "&TESSSUMIN\n RMASK_FATAL = 1,\n&end\n");
       },
       with({"-n", "nl.txt"}), 0x1C0012},
      {"a namelist without any &",
       [](const TempDir& d) {
         // The right name without its "&" does not open a section.
         write_text_file(d.file("nl.txt"), "TESSBACKIN\n RMASK_FATAL = 1,\n");
       },
       with({"-n", "nl.txt"}), 0x1C0012},
      {"a namelist value longer than its slot",
       [long300](const TempDir& d) {
         // An overlong value is an error, not cut to fit.
         namelist(d, {{"IMAGE_OUT_PRE", long300}});
       },
       with({"-n", "nl.txt"}), 0x1C0012},
      {"options win over the namelist",
       [](const TempDir& d) {
         // Each of the three values is also given as an option. Had cov3.lst won, the run would
         // have failed on the count; the not_shown texts check that the namelist's values are not
         // printed either.
         namelist(d, {{"COVG_MAPS_FNAMES_IN", "cov3.lst"},
                      {"IMAGE_OUT_PRE", "fromnl"},
                      {"COVG_OUT_SUFFIX", "nlcov"}});
       },
       with({"-n", "nl.txt", "-ci", "cov.lst", "-o", "opt", "-co", "oc", "-v"}),
       0,
       {"tessback_parse_args: Input Coverage Maps List = \tcov.lst\n",
        "tessback_parse_args: Output Image Prefix, length = \topt 3\n",
        "tessback_parse_args: Output Coverage Suffix = \toc\n",
        "tessback_exit: Memory Deallocated.\n"},
       {"fromnl", "nlcov", "cov3.lst"}},
      {"-v twice leaves the namelist's verbose on",
       [](const TempDir& d) {
         // Each -v flips the setting, so two of them bring back the namelist's 1. The next row
         // starts from off and ends at off, with "-vx" counting as a -v.
         namelist(d, {{"verbose", "1"}});
       },
       with({"-n", "nl.txt", "-v", "-v"}),
       0,
       {"tessback_parse_namelist: Namelist File = \tnl.txt\n",
        "tessback_error_handler: Exception Handler finished.\n"}},
      {"-v twice leaves verbose off",
       nullptr,
       with({"-v", "-vx"}),
       0,
       {},
       {"tessback_parse_args:", "Memory Deallocated"}},
      {"a coverage list of three names for two frames",
       nullptr,
       with({"-ci", "cov3.lst"}),
       0x60004,
       {"Num of files in the file cov3.lst does not match with with number of images\n"}},
      {"a missing list",
       nullptr,
       with({"-ri", "nothere.lst"}),
       0x60011,
       {" get_list : cannot open file: nothere.lst\n"}},
      {"a missing regridded-frame table",
       nullptr,
       with({"-ii", "nothere.tbl"}),
       0x60011,
       {" get_list : cannot open file: nothere.tbl\n"}},
      {"a folder is no list",
       [](const TempDir& d) { std::filesystem::create_directory(d.file("dir.lst")); },
       with({"-ci", "dir.lst"}), 0x60012},
      {"a folder named as a geometry table",
       [](const TempDir& d) { std::filesystem::create_directory(d.file("frames.tbl")); },
       with({"-ii", "frames.tbl"}),
       0x60012,
       {" get_list : cannot read file: frames.tbl\n"}},
      {"a pipe named as a geometry table is not waited on",
       [](const TempDir& d) { ASSERT_EQ(mkfifo(d.file("frames.tbl").c_str(), 0600), 0); },
       with({"-ii", "frames.tbl"}), 0x60012},
      {"a list line of 300 characters",
       [long300](const TempDir& d) {
         write_list_file(d.file("long.lst"), {"a.fits", long300});
       },
       with({"-ci", "long.lst"}),
       0x60012,
       {"get_flist: line 2 of list long.lst is longer than 255 characters\n"}},
      {"a last line without a line end is a name",
       [](const TempDir& d) {
         // The false leaves off the final line end. Losing b.fits would leave one image against
         // two names in the other lists, and the run would fail.
         write_list_file(d.file("images.lst"), {"a.fits", "b.fits"}, false);
       },
       kBase, 0},
      {"a geometry table without ImageX and filename",
       [](const TempDir& d) {
         // Two columns are absent and both messages are expected, so the column check must go on
         // after the first one it misses.
         write_tarn_table(
             d, "frames.tbl",
             geometry({}, {"image_id", "ImageY", "OffsetX", "OffsetY"}, {{"1", "1", "1", "1"}}));
       },
       with({"-ii", "frames.tbl"}),
       0x9001E,
       {"Missing Column 'ImageX' in input GEOM file\n",
        "Missing Column 'filename' in input GEOM file\n",
        decoded(0x9001E, "MISSING_COLUMN in input GRFS ", "Unknown function.")}},
      {"a later list error replaces the geometry table's",
       [](const TempDir& d) {
         // The list step carries on past the table's 0x9001E and the coverage list then sets
         // 0x60004. The column message is still printed; only the final code is replaced.
         write_tarn_table(d, "frames.tbl", geometry({}, {"image_id"}, {{"1"}}));
       },
       with({"-ii", "frames.tbl", "-ci", "cov3.lst"}),
       0x60004,
       {"Missing Column 'OffsetY' in input GEOM file\n"}},
      {"frames.tbl is a geometry table",
       [](const TempDir& d) {
         // The ending .tbl is what marks a geometry table; the next row writes the same content
         // under a name ending in .txt and has it read as a plain list.
         write_tarn_table(d, "frames.tbl",
                          geometry({}, kColumns, {row(1, "ra.fits"), row(2, "rb.fits")}));
       },
       with({"-ii", "frames.tbl"}), 0},
      {"frames.tbl.txt is a list",
       [](const TempDir& d) {
         // Read as a list, the table's lines are taken for names, and their number does not agree
         // with the two images.
         write_tarn_table(d, "frames.tbl.txt",
                          geometry({}, kColumns, {row(1, "ra.fits"), row(2, "rb.fits")}));
       },
       with({"-ii", "frames.tbl.txt"}),
       0x60004,
       {"Num of files in the file frames.tbl.txt does not match with with number of images\n"}},
      {"a geometry table without a row for frame 1",
       [](const TempDir& d) {
         // Fewer rows than frames is allowed, unlike a list, which must have one name per frame.
         write_tarn_table(d, "frames.tbl", geometry({}, kColumns, {row(2, "rb.fits")}));
       },
       with({"-ii", "frames.tbl"}), 0},
      {"a geometry table naming frame 1 twice",
       [](const TempDir& d) {
         // Two rows for two images, so comparing totals would let this pass; the repeated id has
         // to be noticed.
         write_tarn_table(d, "frames.tbl",
                          geometry({}, kColumns, {row(1, "ra.fits"), row(1, "rb.fits")}));
       },
       with({"-ii", "frames.tbl"}),
       0x90004,
       {"Num of files in the geom file frames.tbl does not match with with number of images\n",
        decoded(0x90004, "UNMATCHED NUMBER OF FILES", "Unknown function.")}},
      {"a geometry row for a frame beyond the list",
       [](const TempDir& d) {
         // With two images the valid ids are 1 and 2, so 3 is just past the end.
         write_tarn_table(d, "frames.tbl", geometry({}, kColumns, {row(3, "rc.fits")}));
       },
       with({"-ii", "frames.tbl"}), 0x90004},
      {"a geometry row for frame 0",
       [](const TempDir& d) {
         // Ids start at 1; 0 would fall before the first slot.
         write_tarn_table(d, "frames.tbl", geometry({}, kColumns, {row(0, "rc.fits")}));
       },
       with({"-ii", "frames.tbl"}), 0x90004},
      {"a 300-character prefix",
       nullptr,
       with({"-o", long300}),
       0x200018,
       {"parse_args: command line syntax error\n" + kUsage}},
      {"an 80-character coverage suffix", nullptr, with({"-co", std::string(80, 's')}), 0x200018},
      {"a 79-character coverage suffix", nullptr, with({"-co", std::string(79, 's')}), 0},
      {"a bare word", nullptr, with({"word"}), 0x200018},
      {"a value option last", nullptr, with({"-o"}), 0x200018},
      {"a bare word with incomplete input",
       nullptr,
       {"word"},
       0x200014,
       {"parse_args: command line syntax error\n"}},
      {"-f with another letter takes the next word",
       nullptr,
       with({"-fz", "word"}),
       0,
       {"tessback_parse_args: unknown argument\n"}},
      {"-f with another letter as the last word",
       nullptr,
       with({"-fz"}),
       0x200018,
       {"tessback_parse_args: unknown argument\n"}},
      {"-c, -i, -r and -u variants are passed over",
       nullptr,
       with({"-cq", "-iq", "-rq", "-uq", "-i"}),
       0,
       {},
       {"unknown argument"}},
      {"an unknown letter takes no value",
       nullptr,
       with({"-x", "-bx", "b.lst"}),
       0x60011,
       {"tessback_parse_args: unknown argument\n", " get_list : cannot open file: b.lst\n"}},
  };
}

// Runs the table. The output is streamed into the checks so that a failing row shows what the
// program printed.
TEST(TessbackRun, SetUpRows) {
  for (const RunRow& row : run_rows()) {
    SCOPED_TRACE(row.what);
    // A new folder per row keeps one row's overwritten lists and made folders away from the next.
    TempDir d;
    Fixture fixture(d);
    // Must follow the fixture and come before the run: some rows replace a fixture file, such as
    // images.lst.
    if (row.make) row.make(d);
    const ProgramResult r = run_program("tessback", row.args, d.path(), 20);
    const std::string& out = r.output;
    EXPECT_EQ(r.exit_status, row.code == 0 ? 0 : 64) << out;
    if (row.code != 0) {
      // Both decoded lines are looked for as one string, so they must be adjacent and in order.
      EXPECT_NE(out.find(decoded(row.code, message_name(row.code), function_name(row.code))),
                std::string::npos)
          << out;
    } else {
      EXPECT_EQ(out.find("Error Message"), std::string::npos) << out;
    }
    for (const std::string& s : row.shown) EXPECT_NE(out.find(s), std::string::npos) << s << out;
    for (const std::string& s : row.not_shown) {
      EXPECT_EQ(out.find(s), std::string::npos) << s << out;
    }
    // Compares the last 12 characters. "exit code 0\n" is exactly 12, while "exit code 64\n" is 13
    // and so loses its first letter. The min keeps the subtraction from wrapping when the output
    // is shorter.
    EXPECT_EQ(out.substr(out.size() - std::min<std::size_t>(out.size(), 12)),
              row.code == 0 ? "exit code 0\n" : "xit code 64\n");
  }
}

// A frame that fell off the grid has no row in tesswarp's geometry table:
// it is passed over and the frames that have one are still repaired.
TEST(TessbackRun, FrameWithoutAGeometryRowIsPassedOver) {
  TempDir d;
  Fixture fixture(d);
  // Only id 2 has a row, so a.fits, the first image, is the frame without one.
  write_tarn_table(d, "frames.tbl", geometry({}, kColumns, {row(2, "rb.fits")}));
  const ProgramResult r = run_program("tessback", with({"-ii", "frames.tbl"}), d.path(), 20);
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find("Frame a.fits has no regridded frame in the geometry table: passed "
                          "over\n"),
            std::string::npos)
      << r.output;
  // The passed-over frame must leave no output behind. The names come from the default prefix and
  // suffix, as neither -o nor -co is given: b.fits gives reinterp_b.fits and reinterp_b_covg.fits.
  EXPECT_FALSE(std::filesystem::exists(d.file("reinterp_a.fits")));
  EXPECT_TRUE(std::filesystem::exists(d.file("reinterp_b.fits")));
  EXPECT_TRUE(std::filesystem::exists(d.file("reinterp_b_covg.fits")));
}

// The list step in-process, on records set up as the argument step leaves
// them: where the names it read went.
struct Records {
  TessbackFiles files;
  TessbackLists lists;
  TessbackFrame frame;
  TessbackOptions opts;
  ModuleStatus status;
  // Fills in the defaults and empties the name slots, so it has to run before set(); read() relies
  // on an empty regridded slot.
  Records() { tessback_init_const(&files, &lists, &frame, &opts, &status); }
  // Only a pointer arrives, so the slot must really have kTessbackName characters. A longer value
  // is cut without notice.
  void set(char* slot, const std::string& value) {
    std::snprintf(slot, kTessbackName, "%s", value.c_str());
  }
  // Fills in the fixture's lists, runs the step and returns the full status code, not the 64 a
  // process would end with. The lists are named by full path because this process does not run in
  // the temp folder.
  int read(const TempDir& d) {
    set(files.images, d.file("images.lst"));
    // A test that wants a geometry table puts its path here before calling read(); otherwise the
    // fixture's plain list is used.
    if (files.regridded[0] == '\0') set(files.regridded, d.file("regrid.lst"));
    set(files.coverages, d.file("cov.lst"));
    set(files.rmask, d.file("rmask.lst"));
    // The step's printed lines are caught and dropped, to keep them out of the test log.
    testing::internal::CaptureStdout();
    tessback_get_flist(&opts, &files, &lists, &frame, &status);
    testing::internal::GetCapturedStdout();
    return status.code;
  }
};

// The image_id, not the row's place in the table, decides which frame a name belongs to.
TEST(TessbackLists, GeometryTableNamesFramesByImageId) {
  struct Case {
    const char* what;
    std::vector<std::string> keywords;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> names;
  };
  // In the third-from-last sense of order, rows 2 then 1 still give a.fits first. Where frame 1
  // has no row its entry is an empty string, so b.fits keeps its place as the second.
  const std::vector<Case> cases = {
      {"OUTPUT_DIR joined with a slash",
       {"\\char OUTPUT_DIR = /data/out"},
       {row(1, "a.fits"), row(2, "b.fits")},
       {"/data/out/a.fits", "/data/out/b.fits"}},
      {"no OUTPUT_DIR: the cell alone",
       {"\\char OTHER = /data/out"},
       {row(1, "a.fits"), row(2, "b.fits")},
       {"a.fits", "b.fits"}},
      {"no keywords at all", {}, {row(1, "a.fits"), row(2, "b.fits")}, {"a.fits", "b.fits"}},
      {"rows out of order", {}, {row(2, "b.fits"), row(1, "a.fits")}, {"a.fits", "b.fits"}},
      {"no row for frame 1", {}, {row(2, "b.fits")}, {"", "b.fits"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    Fixture fixture(d);
    Records r;
    r.set(r.files.regridded,
          write_tarn_table(d, "geom.tbl", geometry(c.keywords, kColumns, c.rows)));
    EXPECT_EQ(r.read(d), 0);
    // The count follows the image list, so it is 2 even for the table with a single row.
    EXPECT_EQ(r.lists.count, 2);
    EXPECT_EQ(r.lists.regridded, c.names);
  }
}

// Folder, slash and name come to 200 + 1 + 60 = 261 characters. The joined name must be refused
// with a code and not stored cut short, since a cut name would point at another file.
TEST(TessbackLists, GeometryFrameNameLongerThanItsSlotIsRefused) {
  TempDir d;
  Fixture fixture(d);
  Records r;
  r.set(r.files.regridded,
        write_tarn_table(d, "geom.tbl",
                         geometry({"\\char OUTPUT_DIR = " + std::string(200, 'd')}, kColumns,
                                  {row(1, std::string(60, 'n'))})));
  EXPECT_EQ(r.read(d), 0x90012);
}

// The end of the name decides: "hw.fits.lst" is a list although it contains ".fits". A single
// image goes into the frame's slot and leaves the list empty; a list does the reverse.
TEST(TessbackLists, PmaskIsOneImageOrAList) {
  struct Case {
    const char* name;
    short single;
    std::vector<std::string> list;
    const char* slot;
  };
  const Case cases[] = {
      {"hw.fits", 1, {}, "hw.fits"},
      {"hw.lst", 0, {"pa.fits", "pb.fits"}, ""},
      {"hw.fits.lst", 0, {"pa.fits", "pb.fits"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    Fixture fixture(d);
    // Written in the single case as well, but there the slot gets the bare name, not this file's
    // path.
    write_list_file(d.file(c.name), {"pa.fits", "pb.fits"});
    Records r;
    // The single image is named as given; it need not be a list file.
    r.set(r.files.pmask, c.single ? std::string(c.name) : d.file(c.name));
    EXPECT_EQ(r.read(d), 0);
    EXPECT_EQ(r.opts.pmask_present, 1);
    EXPECT_EQ(r.opts.single_pmask, c.single);
    EXPECT_EQ(r.lists.pmasks, c.list);
    EXPECT_STREQ(r.frame.pmask, c.slot);
  }
}

// Pins what a run uses when neither options nor namelist say otherwise; the default output names
// checked above are built from the first two.
TEST(TessbackLists, DefaultsOfTheRecords) {
  Records r;
  EXPECT_STREQ(r.opts.prefix, "reinterp");
  EXPECT_STREQ(r.opts.cov_suffix, "covg");
  EXPECT_DOUBLE_EQ(r.opts.alpha, -0.5);
  EXPECT_EQ(r.opts.frame_index, -1);
  EXPECT_EQ(r.opts.method, 1);
  EXPECT_EQ(r.status.code, 0);
  EXPECT_EQ(r.status.verbose, 0);
  EXPECT_STREQ(r.files.images, "");
  EXPECT_STREQ(r.frame.pmask, "");
}

}  // namespace
