// A fixed-length table without a names row (the 12-byte "\fixlen = T"):
// no record length, so no row can be addressed. Every program that reads a
// table refuses it as a table that does not open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "synth/text_files.h"
#include "tests/bad_input/refusal_fixture.h"

namespace {

using bad_input::expect_refused;
using bad_input::Refusal;
using bad_input::TempDir;

// Puts the same broken table in each place where a program takes one: grid, free-form table,
// reference frame and source list. The other inputs of each command are valid, so the refusal must
// come from fix.tbl.
TEST(BadInputTables, FixedLengthTableWithoutNamesRowIsAnOpenError) {
  TempDir dir;
  bad_input::write_frame_inputs(dir, bad_input::small_frame());
  bad_input::write_pixel_table(dir);
  skyweave::synth::write_text_file(dir.file("fix.tbl"), "\\fixlen = T\n");
  // Expected in all the cases, whichever program reads the table; the second text of each case is
  // the program's own and names the file.
  const std::string not_opened = "Error in opening input file \n";
  // No case sets a status, so each expects the default 64. The tesswarp and tessshape commands
  // name no output, and their absent lists hold the names these programs use by default.
  const std::vector<Refusal> cases = {
      {"refgrid multi-frame table",
       "refgrid",
       {"-i", "fix.tbl", "-o", "out.tbl"},
       {not_opened, "* * * E R R O R:  Can't open file fix.tbl"},
       {"out.tbl"}},
      {"tesswarp grid table",
       "tesswarp",
       {"-id", "frame.fits", "-fi", "fix.tbl"},
       {not_opened, " read_grf_input table error: open ifile = fix.tbl\n"},
       {"interp_frame.fits"}},
      {"tesswarp free-form table",
       "tesswarp",
       {"-id", "frame.fits", "-fi", "grf.tbl", "-in", "5", "-ff", "fix.tbl"},
       {not_opened, " read_ff_input table error: open ifile = fix.tbl\n"},
       {"interp_frame.fits"}},
      {"tessshape grid table",
       "tessshape",
       {"-i", "frames.lst", "-f", "fix.tbl"},
       {not_opened, " read_grf_input table error: open ifile = fix.tbl\n"},
       {"geom_grf.tbl", "geom_Tile.tbl", "geom_Int_Img.tbl"}},
      {"planetosky reference frame",
       "planetosky",
       {"-r", "fix.tbl", "-i", "src.tbl", "-o", "out.tbl"},
       {not_opened, " read_rf_input table error: open ifile = fix.tbl\n"},
       {"out.tbl"}},
      {"planetosky source table",
       "planetosky",
       {"-r", "grf.tbl", "-i", "fix.tbl", "-o", "out.tbl"},
       {not_opened, " read_tbl_input table error: open ifile = fix.tbl\n"},
       {"out.tbl"}},
      {"skyflatten reference frame",
       "skyflatten",
       {"-r", "fix.tbl", "-i", "src.tbl", "-o", "out.tbl"},
       {not_opened, " read_rf_input table error: open ifile = fix.tbl\n"},
       {"out.tbl"}},
  };
  // All cases share one folder. Four of them list out.tbl as absent, so a run that wrongly wrote
  // it would make the later ones fail as well; look at the first failure.
  for (const Refusal& c : cases) expect_refused(dir, c);
}

// A pipe named as a table or list: opening it for reading would wait for a
// writer that never comes, so the programs refuse it without opening it.
TEST(BadInputTables, PipeNamedAsATableIsRefusedWithoutWaiting) {
  TempDir dir;
  bad_input::write_frame_inputs(dir, bad_input::small_frame());
  // Both pipes must exist before the first case runs, and no process opens them for writing. A
  // failed mkfifo ends the test, since the cases would then meet a missing file instead of a pipe.
  for (const char* pipe : {"pipe.tbl", "pipe.lst"}) {
    ASSERT_EQ(mkfifo(dir.file(pipe).c_str(), 0600), 0);
  }
  // Shared by tesswarp and tesssum, which are expected to report a bad grid table in the same
  // words.
  const std::string grf_refused = " read_grf_input table error: open ifile = pipe.tbl\n";
  // For tesssum's -g the two pipes lead to different texts: pipe.tbl to a message naming the file,
  // pipe.lst only to the message code 0x0012. The grid cases pass the pipe as -fi or -f and keep
  // the other inputs regular files.
  const std::vector<Refusal> cases = {
      {"tesswarp grid table",
       "tesswarp",
       {"-id", "frame.fits", "-fi", "pipe.tbl"},
       {grf_refused},
       {"interp_frame.fits"}},
      {"tesssum grid table",
       "tesssum",
       {"-f", "pipe.tbl", "-g", "frames.lst", "-to", "tiles.tbl", "-ti", "tiles.lst"},
       {grf_refused},
       {"tiles.tbl", "tiles.lst"}},
      {"tesssum geometry table",
       "tesssum",
       {"-f", "grf.tbl", "-g", "pipe.tbl", "-to", "tiles.tbl", "-ti", "tiles.lst"},
       {" read_geom_input table error: open ifile = pipe.tbl\n"},
       {"tiles.tbl", "tiles.lst"}},
      {"tesssum geometry list",
       "tesssum",
       {"-f", "grf.tbl", "-g", "pipe.lst", "-to", "tiles.tbl", "-ti", "tiles.lst"},
       {"Error Message      0x0012"},
       {"tiles.tbl", "tiles.lst"}},
  };
  // A program that did open a pipe would block until the time limit, and expect_refused would
  // report the signal that ended it.
  for (const Refusal& c : cases) expect_refused(dir, c);
}

}  // namespace
