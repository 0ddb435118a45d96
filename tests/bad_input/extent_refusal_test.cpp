// Images whose headers claim more pixels than any reader can hold: each
// program refuses them when it reads the header, within seconds, naming the
// file, and writes nothing (before, they wrapped an index, threw, or walked
// 2^31 pixels of a frame's edge before the first read).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bad_input/refusal_fixture.h"
#include "tests/support/fits_patch.h"
#include "tests/support/folder_files.h"
#include "tests/support/run_program.h"

namespace {

using bad_input::TempDir;

using Row = bad_input::ProgramRow;

std::string naxis_card(const char* keyword, const char* value) {
  std::string card = keyword;
  card.resize(8, ' ');
  return card + "= " + std::string(20 - std::string(value).size(), ' ') + value;
}

TEST(BadInputFrames, ImagesTooLargeToHoldAreRefusedAtTheirHeader) {
  const std::string refused = "frame.fits: an image of ";
  const std::vector<Row> rows = {
      {"tesscast", {"-i", "frames.lst", "-fi", "grf.tbl"}, 64, refused},
      {"tesswarpflag", {"-i", "frame.fits", "-fi", "grf.tbl"}, 64, refused},
      {"noisegauge",
       {"-a", bad_input::ancillary_dir(), "-i", "frame.fits", "-o", "snr.fits", "-den", "1"},
       0x4F,
       "noisegauge_read_image: Error - " + refused},
  };
  for (const char* value : {"2147483647", "4294967296"}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.program) + " at NAXIS1 = " + value);
      TempDir dir;
      bad_input::write_frame_inputs(dir, bad_input::small_frame());
      skyweave::testing::patch_header_card(dir.file("frame.fits"), "NAXIS1",
                                           naxis_card("NAXIS1", value));
      const auto before = skyweave::testing::folder_files(dir.path());
      const auto r = skyweave::testing::run_program(row.program, row.args, dir.path(), 20);
      ASSERT_EQ(r.term_signal, 0) << r.output;
      EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
      EXPECT_NE(r.output.find(row.message), std::string::npos) << r.output;
      skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
    }
  }
}

}  // namespace
