// Sizes asked by options that no allocation can meet: method 3's grid of
// g x g samples and method 1's refinement F (an F*NX x F*NY frame). The
// run ends with MALLOC_FAILED before anything is allocated, instead of an
// uncaught exception after gigabytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bad_input/refusal_fixture.h"

namespace {

using bad_input::expect_refused;
using bad_input::TempDir;
using bad_input::Refusal;

TEST(BadInputSizes, OversizedRefinementAndSampleGridsGiveMallocFailed) {
  TempDir dir;
  bad_input::write_frame_inputs(dir, bad_input::small_frame());
  const std::vector<std::vector<std::string>> options = {
      {"-in", "3", "-gr", "50000"},       // 2.5e9 samples a pixel: 60 GB of points
      {"-in", "3", "-gr", "2147483647"},  // g*g beyond size_t once in bytes
      {"-in", "1", "-F", "2147483647"},   // F*NX beyond int
      {"-in", "1", "-F", "1000000"},      // 16e6 x 16e6 refined pixels
  };
  for (const std::vector<std::string>& extra : options) {
    Refusal r{extra[2] + " " + extra[3], "tesswarp", {"-id", "frame.fits", "-fi", "grf.tbl"},
              {"Error in allocating memory for output image \n",
               bad_input::error_message_line("tesswarp", 0x110071),
               "tesswarp Error in Function  0x0011"},
              {"interp_frame.fits"}};
    r.args.insert(r.args.end(), extra.begin(), extra.end());
    expect_refused(dir, r);
  }
}

}  // namespace
