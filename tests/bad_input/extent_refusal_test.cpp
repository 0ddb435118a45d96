// Images whose headers claim more pixels than any reader can hold: each
// program refuses them when it reads the header, within seconds, naming the
// file, and writes nothing (before, they wrapped an index, threw, or walked
// 2^31 pixels of a frame's edge before the first read, or skipped the frame
// and wrote empty results).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth/text_files.h"
#include "tests/bad_input/refusal_fixture.h"
#include "tests/support/fits_patch.h"
#include "tests/support/folder_files.h"
#include "tests/support/run_program.h"

namespace {

using bad_input::TempDir;

using Row = bad_input::ProgramRow;

// Runs programs on inputs that claim a huge NAXIS1 and checks the exit status, the messages and
// the folder. One test patches the frame's FITS header with the card built here; the other
// rewrites the text of the GRF table. The input must be altered before the folder snapshot is
// taken, because the run has to leave that snapshot unchanged. The card is in fixed format: the
// keyword padded to eight characters, "= ", and the value right-justified in twenty, so it ends in
// column 30.
std::string naxis_card(const char* keyword, const char* value) {
  std::string card = keyword;
  card.resize(8, ' ');
  return card + "= " + std::string(20 - std::string(value).size(), ' ') + value;
}

TEST(BadInputFrames, ImagesTooLargeToHoldAreRefusedAtTheirHeader) {
  // Expected from every program, including those whose own row lists only a decoded error code.
  const std::string refused = "frame.fits: an image of ";
  // A message prefix need not equal the program name: seamlevel reports itself as seamlvl.
  const std::vector<Row> rows = {
      {"tesscast", {"-i", "frames.lst", "-fi", "grf.tbl"}, 64, refused},
      {"tesswarpflag", {"-i", "frame.fits", "-fi", "grf.tbl"}, 64, refused},
      {"noisegauge",
       {"-a", bad_input::ancillary_dir(), "-i", "frame.fits", "-o", "snr.fits", "-den", "1"},
       0x4F,
       "noisegauge_read_image: Error - " + refused},
      {"tesscull",
       {"-mc", "-f", "grf.tbl", "-g", "frames.lst", "-to", "tiles.tbl", "-ti", "tiles.map", "-o",
        "run", "-tx", "20", "-ty", "20"},
       64,
       "tesscull Error Message      0x0016: BAD_KEYWORD_READ."},
      {"tesspaircull",
       {"-f", "grf.tbl", "-g", "frames.lst", "-mi", "1"},
       64,
       "tesspaircull Error Message      0x0016: BAD_KEYWORD_READ."},
      {"seamlevel",
       {"-i", "frames.lst", "-d", "frames.lst", "-t", "off.tbl"},
       64,
       "seamlvl Error Message      0x0016: BAD_KEYWORD_READ."},
  };
  // The first value is the largest signed 32-bit integer; the second is 2^32, which would become 0
  // if cut to 32 bits.
  for (const char* value : {"2147483647", "4294967296"}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.program) + " at NAXIS1 = " + value);
      TempDir dir;
      bad_input::write_frame_inputs(dir, bad_input::small_frame());
      // Only the header card changes; the pixel data keep the size of the small frame.
      skyweave::testing::patch_header_card(dir.file("frame.fits"), "NAXIS1",
                                           naxis_card("NAXIS1", value));
      const auto before = skyweave::testing::folder_files(dir.path());
      const auto r = skyweave::testing::run_program(row.program, row.args, dir.path(), 20);
      // A run ended by a signal has no exit status worth comparing, so the test stops here and
      // skips the remaining rows.
      ASSERT_EQ(r.term_signal, 0) << r.output;
      EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
      EXPECT_NE(r.output.find(refused), std::string::npos) << r.output;
      EXPECT_NE(r.output.find(row.message), std::string::npos) << r.output;
      skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
    }
  }
}

// A GRF table whose grid no module can hold a plane of: refused as a grid
// of no use when the table is read, before gigabytes are allocated.
TEST(BadInputFrames, GridsTooLargeToHoldAreRefusedAtTheGrfTable) {
  const std::vector<std::string> tiling = {"-f",  "grf.tbl", "-g",  "frames.lst",
                                           "-tx", "20",      "-ty", "20"};
  // Puts the shared options ahead of each program's own; the vector is taken by value, so tiling
  // stays unchanged for the next row.
  auto args = [&](std::vector<std::string> a) {
    a.insert(a.begin(), tiling.begin(), tiling.end());
    return a;
  };
  const std::vector<Row> rows = {
      {"tesssum", args({"-to", "tiles.tbl", "-ti", "tiles.map", "-o", "sum"}), 64, "tesssum"},
      {"tessdepth", args({"-to", "tiles.tbl", "-o", "covg"}), 64, "tessdepth"},
      {"tesssumflag", args({"-to", "tiles.tbl", "-ti", "tiles.map", "-o", "cube", "-b", "7"}), 64,
       "tesssumflag"},
      {"tesscull", args({"-mc", "-to", "tiles.tbl", "-ti", "tiles.map", "-o", "run"}), 64,
       "tesscull"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    TempDir dir;
    bad_input::write_frame_inputs(dir, bad_input::small_frame());
    std::string grf = skyweave::synth::read_text_file(dir.file("grf.tbl"));
    const std::size_t at = grf.find("NAXIS1 = ");
    // Without this check a missing keyword would pass npos to replace, which throws instead of
    // giving a readable failure.
    ASSERT_NE(at, std::string::npos);
    // Replaces up to the newline but keeps it, so the following line stays separate. If the line
    // were the last and had no newline, the oversized count would be clamped to the end of the
    // text.
    grf.replace(at, grf.find('\n', at) - at, "NAXIS1 = 2147483647");
    skyweave::synth::write_text_file(dir.file("grf.tbl"), grf);
    const auto before = skyweave::testing::folder_files(dir.path());
    const auto r = skyweave::testing::run_program(row.program, row.args, dir.path(), 20);
    ASSERT_EQ(r.term_signal, 0) << r.output;
    EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
    EXPECT_NE(r.output.find("GRF table grf.tbl does not define a usable grid\n"), std::string::npos)
        << r.output;
    // Here row.message holds only the prefix that the program puts before its error lines; the
    // code and its name are the same for all rows.
    EXPECT_NE(r.output.find(row.message + " Error Message      0x0019: INCRT_PARAMS."),
              std::string::npos)
        << r.output;
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
  }
}

}  // namespace
