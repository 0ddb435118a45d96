/*
 * Builds dualveil's test inputs from fixed seeds, so that every run sees the same pixels. One
 * description generates an exposure, and the long exposure's description also supplies the header
 * of both maps, whose pixels are then overwritten with integers. The argument list names exactly
 * the files written here, so the inputs must be in the folder before the program is run there.
 */
#include "frametools/dualveil/tests/dualveil_fixture.h"

#include <fitsio.h>

#include <stdexcept>

#include "synth/seeded_random.h"

namespace dualveil_test {

skyweave::synth::FrameDescription exposure(std::uint64_t seed, double background, long nz) {
  skyweave::synth::FrameDescription f;
  f.nx = kNx;
  f.ny = kNy;
  f.nz = nz;
  f.crota2 = 15.0;
  f.background = background;
  f.noise_sigma = 3.0;
  f.noise_seed = seed;
  f.random_stars.count = 25;
  f.random_stars.seed = seed;
  f.random_stars.flux_min = 1e3;
  f.random_stars.flux_max = 1e5;
  // The exposure time follows the seed, 30 for seed 3 and 50 for seed 5, so a header copied from
  // the wrong exposure can be told apart.
  f.extra_cards.push_back(skyweave::synth::fits_card("EXPTIME", 10.0 * static_cast<double>(seed)));
  skyweave::synth::SeededRandom random(seed);
  // Positions may repeat, so there are at most 300 NaN among the 30000 pixels. Braces evaluate x
  // before y, which keeps the sequence reproducible.
  for (int k = 0; k < 300; ++k) {
    f.nan_pixels.push_back(
        {static_cast<long>(random.uniform(0, kNx)), static_cast<long>(random.uniform(0, kNy))});
  }
  return f;
}

void write_int_map(const std::string& path, const skyweave::synth::FrameDescription& frame,
                   const std::vector<int>& values) {
  // Integers have no NaN, and the pixels are replaced below, so stars, noise and NaN positions are
  // dropped from the copy.
  skyweave::synth::FrameDescription header = frame;
  header.bitpix = 32;
  header.nz = 0;
  header.nan_pixels.clear();
  header.random_stars.count = 0;
  header.noise_sigma = 0.0;
  skyweave::synth::write_frame(path, header);
  fitsfile* f = nullptr;
  int status = 0;
  fits_open_file(&f, path.c_str(), READWRITE, &status);
  // The caller must pass nx * ny values for this frame; the length is not compared with the
  // header.
  fits_write_img(f, TINT, 1, static_cast<LONGLONG>(values.size()), const_cast<int*>(values.data()),
                 &status);
  fits_close_file(f, &status);
  // One check is enough, because cfitsio calls pass an earlier error status along.
  if (status != 0) throw std::runtime_error("cannot write " + path);
}

std::vector<int> seeded_map(std::uint64_t seed, int lo, int hi) {
  skyweave::synth::SeededRandom random(seed);
  std::vector<int> values(static_cast<size_t>(kNx * kNy));
  // For -2 .. 3 a draw of 0.5 gives -2 + 3 = 1. Three of the six values are positive, so two maps
  // flag about a quarter of the pixels together.
  for (int& v : values) v = lo + static_cast<int>(random.uniform() * (hi - lo + 1));
  return values;
}

void write_inputs(const skyweave::synth::TempDir& dir, bool zero_maps) {
  const skyweave::synth::FrameDescription long_frame = exposure(3, 400.0);
  skyweave::synth::write_frame(dir.file("long.fits"), long_frame);
  skyweave::synth::write_frame(dir.file("short.fits"), exposure(5, 40.0));
  const std::vector<int> zero(static_cast<size_t>(kNx * kNy), 0);
  // Different seeds keep the maps from flagging the same pixels throughout.
  write_int_map(dir.file("det.fits"), long_frame, zero_maps ? zero : seeded_map(7, -2, 3));
  write_int_map(dir.file("diff.fits"), long_frame, zero_maps ? zero : seeded_map(9, -2, 3));
}

std::vector<std::string> run_arguments() {
  return {"-i",   "long.fits", "-is", "short.fits",    "-id", "det.fits",
          "-idd", "diff.fits", "-of", "repaired.fits", "-om", "mask.fits"};
}

skyweave::testing::ProgramResult run_dualveil(const skyweave::synth::TempDir& dir,
                                              std::vector<std::string> args) {
  args.insert(args.end(), {"-a", SKYWEAVE_ANCILLARY_DIR});
  return skyweave::testing::run_program("dualveil", args, dir.path(), 30);
}

}  // namespace dualveil_test
