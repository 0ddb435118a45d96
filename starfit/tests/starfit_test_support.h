// What starfit's tests share: an in-process fixture that gives the
// class library starfit's identity, a namelist section and a command line;
// images with exact pixels; Gaussian samples; the pattern of a fatal
// report and the status code read back from a run log.
#pragma once

#include <string>
#include <vector>

#include "pixcore/tests/test_support.h"
#include "synth/temp_dir.h"

namespace starfit_test {

// The run state and the class library's statics reset for every test.
class StarfitTest : public pixcore_test::PixcoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // `items` ("key = value" each) become the STARFIT namelist section and
  // `words` the command line after the program name.
  void run_with(const std::vector<std::string>& items, const std::vector<std::string>& words = {});
  // An image of nx x ny pixels (row by row, x fastest) in the test's
  // folder: float, or a 16-bit mask with bitpix 16.
  std::string image(const std::string& name, long nx, long ny, const std::vector<double>& pixels,
                    int bitpix = -32);

  skyweave::synth::TempDir dir;

 private:
  std::string namelist_text_;
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

// exp(-(dx^2/(2 sx^2) + dy^2/(2 sy^2))) on an nx x ny grid, (dx, dy) the
// offset from sample (cx, cy).
std::vector<double> gaussian(int nx, int ny, double cx, double cy, double sx, double sy);

// A death-test pattern: `message` literally, then the log's two code lines
// holding `code`.
std::string fatal_pattern(const std::string& message, long code);

// The status code of a run log's two code lines ("Status Message: 0x..."
// and "from Function 0x..."); -1 when they are missing.
long logged_code(const std::string& log);

}  // namespace starfit_test
