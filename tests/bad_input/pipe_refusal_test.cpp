// Inputs that are no regular file: a named pipe with no writer blocks the
// open, and a device such as /dev/zero never ends. Every shared open path
// refuses them before opening, with the code of an input that cannot be
// opened, so the run ends at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "synth/text_files.h"
#include "tests/bad_input/refusal_fixture.h"
#include "tests/support/run_program.h"

namespace {

using bad_input::TempDir;

using Row = bad_input::ProgramRow;

std::vector<Row> rows() {
  const std::string a = bad_input::ancillary_dir();
  const std::string tarn = "couldn't open an tarn table  in ";
  return {
      // Names inside lists reach the same refusal as names on the command
      // line: a pipe, and the name CFITSIO reads as standard input.
      {"tesspaircull",
       {"-f", "grf.tbl", "-g", "pipes.lst", "-mi", "1"},
       64,
       "READ_GEOM: Error in reading file [pipe.fits]"},
      {"tesspaircull",
       {"-f", "grf.tbl", "-g", "stdin.lst", "-mi", "1"},
       64,
       "READ_GEOM: Error in reading file [stdin]"},
      {"starfit", {"-n", "pipe"}, 70, "NameList: XXXXX Error opening file  in pipe"},
      {"tilelink",
       {"-i", "pipe", "-id", "src.tbl", "-grf", "grf.tbl", "-odetmap", "out.map"},
       70,
       "couldn't open input file  pipe"},
      {"tilelink",
       {"-i", "frames.lst", "-id", "pipe", "-grf", "grf.tbl", "-odetmap", "out.map"},
       70,
       tarn + "pipe"},
      {"tilelink",
       {"-i", "frames.lst", "-id", "/dev/zero", "-grf", "grf.tbl", "-odetmap", "out.map"},
       70,
       tarn + "/dev/zero"},
      {"starpaint",
       {"-i", "pipe", "-ie", "src.tbl", "-prfi", "prf.lst", "-op", "model"},
       70,
       "couldn't open input file  pipe"},
      {"starpaint",
       {"-i", "frames.lst", "-ie", "pipe", "-prfi", "prf.lst", "-op", "model"},
       70,
       tarn + "pipe"},
      // CFITSIO's FILE_NOT_OPENED (104) in the read step's code.
      {"noisegauge",
       {"-a", a, "-i", "pipe", "-o", "snr.fits", "-den", "1"},
       104,
       "Input FITS Image = pipe"},
      {"noisegauge",
       {"-a", a, "-n", "pipe", "-i", "frame.fits", "-o", "snr.fits", "-den", "1"},
       70,
       "noisegauge_parse_namelist: Error opening file pipe"},
      {"aimtune",
       {"-a", a, "-f1", "frames.lst", "-f2", "frames.lst", "-f3", "grf.tbl", "-f4", "pipe"},
       70,
       "Absolute source list file could not be opened."},
      {"aimtune",
       {"-a", a, "-f1", "/dev/zero", "-f2", "frames.lst"},
       70,
       "Image-data list file could not be opened."},
      {"tesscarve", {"-f", "pipe"}, 64, "read_grf_input table error: open ifile = pipe"},
      {"tesscarve", {"-f", "/dev/zero"}, 64, "read_grf_input table error: open ifile = /dev/zero"},
      {"tesswarp",
       {"-id", "pipe.fits", "-fi", "grf.tbl"},
       64,
       "geom_trans:Error in opening FITS File for pipe.fits"},
  };
}

TEST(BadInputFiles, PipesAndDevicesAreRefusedBeforeTheyAreOpened) {
  for (const Row& row : rows()) {
    std::string line = row.program;
    for (const std::string& a : row.args) line += " " + a;
    SCOPED_TRACE(line);
    TempDir dir;
    bad_input::write_frame_inputs(dir, bad_input::small_frame());
    bad_input::write_pixel_table(dir);
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.file("pipe.fits").c_str(), 0600), 0);
    skyweave::synth::write_list_file(dir.file("pipes.lst"), {"pipe.fits"});
    skyweave::synth::write_list_file(dir.file("stdin.lst"), {"stdin"});
    const auto r = skyweave::testing::run_program(row.program, row.args, dir.path(), 20);
    ASSERT_EQ(r.term_signal, 0) << r.output;
    EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
    EXPECT_NE(r.output.find(row.message), std::string::npos) << r.output;
  }
}

}  // namespace
