// tesscast's set-up from the command line: what counts as complete input,
// unknown options, the namelist section and which source wins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reproject/tesscast/tests/tesscast_fixture.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

using namespace tesscast_test;
using skyweave::testing::ProgramResult;
using skyweave::testing::run_program;

namespace {

// A file counts as existing when it can be opened for reading.
bool exists(const TempDir& dir, const std::string& name) {
  std::FILE* f = std::fopen(dir.file(name).c_str(), "r");
  if (f != nullptr) std::fclose(f);
  return f != nullptr;
}

// One run of the program. Each text in shown must occur somewhere in the output and no text in
// not_shown may; neither list checks order or position.
struct ArgsCase {
  const char* what;
  std::vector<std::string> args;
  int exit_status;
  std::vector<std::string> shown, not_shown;
  const char* written;  // an output that must exist afterwards ("" none)
};

TEST(TesscastArgs, CommandLineCases) {
  TempDir dir;
  FrameDescription map;
  map.nx = map.ny = 16;
  // The map carries its own position in these two cards as well, so they agree with the frame's
  // world coordinates.
  map.extra_cards = {skyweave::synth::fits_card("RA_REF", map.ra),
                     skyweave::synth::fits_card("DEC_REF", map.dec)};
  // One mark on a 16 x 16 map leaves 16 * 16 - 1 = 255 zeros, the two counts the verbose case
  // looks for.
  write_map(dir.file("map1.fits"), map, map_pixels(map, {{4, 4, 3}}));
  skyweave::synth::write_list_file(dir.file("maps.lst"), {"map1.fits"});
  // The grid has pixels of 1 arcsec, given in degrees, and is centred on the map's position.
  FrameDescription grid = grid_frame(20, 20, map.ra, map.dec, 1.0 / 3600.0, 0.0);
  skyweave::synth::write_grf_table(dir.file("grid.tbl"), grid);
  // This namelist is complete by itself. Its prefix nl differs from the cl given with -o in a
  // later case, so the output's name tells which source won.
  skyweave::synth::write_text_file(
      dir.file("full.nl"),
      skyweave::synth::pipeline_namelist("TESSCASTIN", {{"DMAPS_FNAMES_IN", "maps.lst"},
                                                        {"GRF_IN", "grid.tbl"},
                                                        {"PREFIX", "nl"},
                                                        {"Comment", "'a comment'"}}));
  // The section name is not tesscast's, so reading this file must fail even though the case that
  // uses it gives -i and -fi too.
  skyweave::synth::write_text_file(
      dir.file("other.nl"), skyweave::synth::pipeline_namelist("TESSBACKIN", {{"PREFIX", "x"}}));
  // The text is expected when input is missing and must be absent when the namelist alone supplies
  // it.
  const std::string incomplete = "Error in command line arguments; required input not complete.";
  // The cases share one folder and nothing is removed between them. Each case that writes
  // therefore has a prefix of its own (nl, cl, fz, vb, mv); with a repeated prefix, a file left by
  // an earlier case could satisfy the check. Names are relative because the program is run with
  // the folder's path.
  const std::vector<ArgsCase> cases = {
      {"no arguments",
       {},
       64,
       {incomplete, "tesscast Error Message      0x0014: REQ_ARGS_INCOMP."},
       {},
       ""},
      {"-i without -fi and no -n (the namelist would not count)",
       {"-i", "maps.lst"},
       64,
       {incomplete},
       {},
       ""},
      {"the namelist alone", {"-n", "full.nl"}, 0, {}, {incomplete}, "nl_map1.fits"},
      {"the command line wins over the namelist",
       {"-n", "full.nl", "-o", "cl"},
       0,
       {},
       {},
       "cl_map1.fits"},
      {"a namelist without the section",
       {"-n", "other.nl", "-i", "maps.lst", "-fi", "grid.tbl"},
       64,
       {"tesscast Error Message      0x0012: COULDNOTREAD.", "0x001c: NAMELIST."},
       {},
       ""},
      {"an unknown letter with a value",
       {"-i", "maps.lst", "-fi", "grid.tbl", "-x", "5"},
       64,
       {"tesscast_parse_args: unknown argument\n", "parse_args: command line syntax error\n",
        "tesscast Error Message      0x0018: CL_ARGS_INCRT."},
       {},
       ""},
      {"-f with a letter of no option is passed over",
       {"-i", "maps.lst", "-fi", "grid.tbl", "-fz", "-o", "fz"},
       0,
       {},
       {"unknown argument"},
       "fz_map1.fits"},
      {"verbose",
       {"-i", "maps.lst", "-fi", "grid.tbl", "-v", "-o", "vb"},
       0,
       {"tesscast_parse_args: I_Verbose = \t\t\t1\n", "GRF input header: \n", "zero cnt k 255 \n",
        "input image:non  zero count  1 \n", "Zero Covg  ",
        "tesscast_output: Results written to file(s).\n"},
       {},
       "vb_map1.fits"},
      {"RA and Dec of a moving object together",
       {"-i", "maps.lst", "-fi", "grid.tbl", "-mvr", "150.0", "-mvd", "2.0", "-o", "mv"},
       0,
       {},
       {},
       "mv_map1.fits"},
  };
  for (const ArgsCase& c : cases) {
    // The description is attached to any failure below, since all cases run inside one test.
    SCOPED_TRACE(c.what);
    const ProgramResult r = run_program("tesscast", c.args, dir.path(), 20);
    EXPECT_EQ(r.exit_status, c.exit_status) << r.output;
    for (const std::string& text : c.shown) {
      EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
    }
    for (const std::string& text : c.not_shown) {
      EXPECT_EQ(r.output.find(text), std::string::npos) << text;
    }
    // An empty name skips the check; it does not assert that the folder has no output.
    if (c.written[0] != '\0') {
      EXPECT_TRUE(exists(dir, c.written)) << c.written;
    }
  }
}

}  // namespace
