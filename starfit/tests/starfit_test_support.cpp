/*
 * Prepares global pixcore and starfit state so that tests can work with it inside their own
 * process. SetUp() labels the status object and resets the run state; run_with() then points
 * pixcore's globals at a namelist text and an argument vector held by the fixture. fatal_pattern()
 * and logged_code() share one code layout: the first builds a log pattern from a code, the second
 * recovers the code from a log.
 */
#include "starfit/tests/starfit_test_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pixcore/object.h"
#include "pixcore/status.h"
#include "pixcore/tests/fits_image_fixtures.h"
#include "starfit/descriptors.h"
#include "starfit/run_state.h"

namespace starfit_test {

void StarfitTest::SetUp() {
  PixcoreTest::SetUp();
  pixcore::object::Stat.SetProgramKeywords("SFTPROC", "STARFIT", "Point Source Estimation", "SFT",
                                           5.5, starfit::LogLabel, starfit::AncillaryLabel);
  starfit::reset_run_state();
}

void StarfitTest::TearDown() {
  starfit::reset_run_state();
  PixcoreTest::TearDown();
}

void StarfitTest::run_with(const std::vector<std::string>& items,
                           const std::vector<std::string>& words) {
  namelist_text_.clear();
  for (size_t i = 0; i < items.size(); ++i) namelist_text_ += (i ? ",\n " : "\n ") + items[i];
  // A tool started without arguments reads no parameter: the command line
  // always holds the namelist option, as a run's does.
  words_ = {"starfit", "-n", "starfit.nl"};
  words_.insert(words_.end(), words.begin(), words.end());
  argv_.clear();
  // The pointers are taken only once words_ is complete, because growing it could move the
  // strings. They hold until the next run_with() changes the members.
  for (std::string& w : words_) argv_.push_back(w.data());
  argv_.push_back(nullptr);
  pixcore::object::Buffer = namelist_text_.data();
  pixcore::object::Argc = static_cast<int>(words_.size());
  pixcore::object::Argv = argv_.data();
}

std::string StarfitTest::image(const std::string& name, long nx, long ny,
                               const std::vector<double>& pixels, int bitpix) {
  pixcore_test::FitsFixture f;
  f.bitpix = bitpix;
  f.axes = {nx, ny};
  f.pixels = pixels;
  pixcore_test::write_fixture(dir.file(name), f);
  return dir.file(name);
}

std::vector<double> gaussian(int nx, int ny, double cx, double cy, double sx, double sy) {
  std::vector<double> g(static_cast<size_t>(nx) * ny);
  for (int y = 0; y < ny; ++y) {
    for (int x = 0; x < nx; ++x) {
      const double dx = x - cx;
      const double dy = y - cy;
      // The peak is 1 at the centre, not the sum; x runs fastest.
      g[static_cast<size_t>(y) * nx + x] = std::exp(-(dx * dx / (2 * sx * sx) + dy * dy / (2 * sy * sy)));
    }
  }
  return g;
}

std::string fatal_pattern(const std::string& message, long code) {
  char lines[96];
  // For 0x260040 the pattern has message 0x0040, then function 0x0026.
  std::snprintf(lines, sizeof lines, "Status Message: 0x%04lx\n[^\n]* from Function 0x%04lx:",
                code & 0xFFFF, code >> 16);
  return pixcore_test::literal(message) + ".*" + lines;
}

long logged_code(const std::string& log) {
  const std::string message = "Status Message: 0x";
  const std::string function = " from Function 0x";
  const size_t m = log.find(message);
  // -1 can't be confused with 0, the code of a successful run.
  if (m == std::string::npos) return -1;
  // Searching from m pairs the first status message with a function named after it.
  const size_t f = log.find(function, m);
  if (f == std::string::npos) return -1;
  const long message_id = std::strtol(log.c_str() + m + message.size(), nullptr, 16);
  const long function_id = std::strtol(log.c_str() + f + function.size(), nullptr, 16);
  return (function_id << 16) | message_id;
}

}  // namespace starfit_test
