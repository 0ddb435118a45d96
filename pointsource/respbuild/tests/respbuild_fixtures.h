// Shared fixtures of respbuild's tests: stamps as small synthetic frames
// (positions in stamp coordinates, where pixel k covers [k, k+1)), the
// run of the program in a folder, and the two status lines of its log.
#pragma once

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace respbuild_test {

// A Gaussian star at (x, y) in stamp coordinates.
struct Star {
  double x = 0.0, y = 0.0, flux = 1.0e5, sigma = 1.06;
};

struct StampSpec {
  long nx = 21, ny = 21;
  std::vector<Star> stars;
  double noise_sigma = 0.0;
  std::uint64_t noise_seed = 1;
  std::vector<skyweave::synth::PixelIndex> nans;
};

inline skyweave::synth::FrameDescription stamp_frame(const StampSpec& s) {
  skyweave::synth::FrameDescription f;
  f.nx = s.nx;
  f.ny = s.ny;
  f.background = 0.0;
  f.noise_sigma = s.noise_sigma;
  f.noise_seed = s.noise_seed;
  // FITS pixel coordinates lie 0.5 above stamp coordinates.
  for (const Star& star : s.stars)
    f.stars.push_back({star.x + 0.5, star.y + 0.5, star.flux, star.sigma});
  f.nan_pixels = s.nans;
  return f;
}

inline void write_stamp(const std::string& path, const StampSpec& s) {
  skyweave::synth::write_frame(path, stamp_frame(s));
}

// The pixels of the stamp as the file holds them.
inline std::vector<double> stamp_pixels(const StampSpec& s) {
  return skyweave::synth::frame_pixels(stamp_frame(s));
}

// n stamps of 21 x 21, named s<k>.fits, of a star (flux 1e5, sigma 1.06
// px, noise 2) at a random sub-pixel centre near the middle; the stamp
// numbered `wide_at` has twice the width.
inline std::vector<std::string> write_stars(const skyweave::synth::TempDir& d, int n,
                                            std::uint64_t seed, int wide_at = -1) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> offset(-0.5, 0.5);
  std::vector<std::string> names;
  for (int k = 0; k < n; ++k) {
    StampSpec s;
    s.stars = {{10.5 + offset(random), 10.5 + offset(random), 1.0e5, k == wide_at ? 2.12 : 1.06}};
    s.noise_sigma = 2.0;
    s.noise_seed = seed * 100 + static_cast<std::uint64_t>(k);
    names.push_back("s" + std::to_string(k) + ".fits");
    write_stamp(d.file(names.back()), s);
  }
  return names;
}

inline bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

inline skyweave::testing::ProgramResult run(const skyweave::synth::TempDir& d,
                                            std::vector<std::string> args) {
  args.insert(args.end(), {"-a", SKYWEAVE_ANCILLARY_DIR});
  return skyweave::testing::run_program("respbuild", args, d.path(), 60);
}

// The log's two status lines for a status word: the message id (without
// the library's FITS flag) and the function id.
inline std::vector<std::string> status_lines(unsigned code) {
  unsigned message = code & 0xFFFFu;
  if (message & 0x1000u) message &= ~0x1000u;
  char a[64], b[64];
  std::snprintf(a, sizeof a, "Program : Status Message: 0x%04x\n", message);
  std::snprintf(b, sizeof b, " from Function 0x%04x: ", code >> 16);
  return {a, b};
}

// The exit status of a status word: its low byte, 255 when that is 0.
inline int exit_status(unsigned code) {
  return (code & 0xFFu) != 0 ? static_cast<int>(code & 0xFFu) : 255;
}

}  // namespace respbuild_test
