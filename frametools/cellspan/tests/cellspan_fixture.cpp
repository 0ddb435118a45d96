/*
 * Builds the frames that the cellspan tests start from and runs the program on them in a temporary
 * directory.
 */
#include "frametools/cellspan/tests/cellspan_fixture.h"

#include <fstream>
#include <sstream>

namespace cellspan_test {

skyweave::synth::FrameDescription base_frame() {
  skyweave::synth::FrameDescription f;
  f.nx = kNx;
  f.ny = kNy;
  // Negative because right ascension grows towards the left of a usual sky image.
  f.cdelt1 = -kPixelDeg;
  f.cdelt2 = kPixelDeg;
  f.crota2 = 30.0;
  return f;
}

void set_zero_sip(skyweave::synth::FrameDescription* frame) {
  skyweave::synth::SipPolynomial zero;
  zero.order = 2;
  skyweave::synth::set_frame_sip(*frame, zero, zero, 0);
}

std::array<double, 4> skewed_cd() {
  const double c = 0.8660254037844386, s = 0.5;  // 30 degrees
  // In units of the pixel size squared the determinant is -0.7875 - 0.35 * 0.6 = -0.9975, so the
  // nominal area is 1.4364 arcsec^2 instead of 1.44.
  return {-kPixelDeg * c, -kPixelDeg * (s - 0.15), -kPixelDeg * (s + 0.1), kPixelDeg * c * 1.05};
}

skyweave::testing::ProgramResult run_cellspan(const skyweave::synth::TempDir& dir,
                                              std::vector<std::string> args) {
  args.insert(args.end(), {"-a", SKYWEAVE_ANCILLARY_DIR});
  return skyweave::testing::run_program("cellspan", args, dir.path(), 60);
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace cellspan_test
