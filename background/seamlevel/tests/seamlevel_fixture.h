// seamlevel's test fixtures over the shared regridded-frame writers: frames
// placed on a GRF over a sky plane with an injected offset each, seeded
// noise, uncertainty images, NaN blocks and blobs; the zero frames whose
// corrected copies show each offset in double precision; and the tests' own
// least-squares solution with its exact noise propagation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth/regridded_frames.h"
#include "tests/support/run_program.h"

namespace seamtest {

struct SkyFrame {
  int x = 0, y = 0;  // GRF offset (TWRPOFFX, TWRPOFFY)
  int nx = 100, ny = 100;
  double offset = 0.0;  // injected background offset
};

// A block of frame pixels set to NaN (nan) or raised by `add`.
struct PixelBlock {
  int frame = 0, x0 = 0, y0 = 0, w = 0, h = 0;
  bool nan = true;
  double add = 0.0;
};

struct SkySpec {
  std::vector<SkyFrame> frames;
  long grid = 1000;                      // GRF of grid x grid pixels
  double a0 = 20.0, ax = 0.5, ay = 0.3;  // sky a0 + ax X + ay Y on the GRF
  double sigma = 0.0;                    // Gaussian noise per pixel
  std::uint64_t seed = 7;
  double unc = 1.0;  // uncertainty of every pixel; < 0: no images
  std::vector<PixelBlock> blocks;
  int zero_bitpix = -64;  // pixel type of the frames to correct
  long zero_nz = 0;       // planes of those (0: two axes)
};

struct SkySet {
  std::string dir, regridded_list, frame_list, unc_list;
  std::vector<std::string> regridded, frames;
  std::vector<skyweave::synth::PlacedFrame> placed;  // the pixels written
};

// Writes the set into `dir`: the regridded frames, uncertainty images and
// their lists (regridded.lst, uncs.lst) and one zero frame a regridded
// frame (zero_<k>.fits, frames.lst).
SkySet write_sky_set(const std::string& dir, const SkySpec& spec);

// Runs seamlevel on the set in its folder: -i, -d (and -u with
// uncertainties) followed by `extra`.
skyweave::testing::ProgramResult run_seamlevel(const SkySet& set, bool with_unc,
                                               const std::vector<std::string>& extra);

// The offset of frame k as its corrected zero frame `prefix`_zero_<k>.fits
// (prefix relative to the set's folder) shows it (0 less the offset).
double corrected_offset(const SkySet& set, const std::string& prefix, int k);

// The tests' own weighted least squares of the members' offsets (list
// positions, anchor last, held at 0), with pixel weight 1/(ui^2 + uj^2) or
// 1/2, and one standard deviation per offset from the exact propagation of
// pixel noise `sigma` through it.
struct OwnSolution {
  std::vector<double> offsets, deviations;
};
OwnSolution own_least_squares(const SkySet& set, const std::vector<int>& members, bool with_unc,
                              double sigma);

// The mean difference of corrected values over the used pixels of the
// overlap of frames a and b, and their count K.
double corrected_mean_difference(const SkySet& set, int a, int b, double oa, double ob,
                                 long* count);

// The values of frames a and b at the pixels of their overlap where
// neither is NaN, in the overlap's row order.
void overlap_values(const SkySet& set, int a, int b, std::vector<float>* va,
                    std::vector<float>* vb);

// One row of an offset table as the TARN reader gives it back.
struct OffsetRow {
  int image_id = 0;
  double offset = 0.0, error = 0.0;
  int outlier = 0;
};
// The rows of the offset table at `path`, in table order; throws
// std::runtime_error when it does not open or a cell does not read.
std::vector<OffsetRow> read_offset_table(const std::string& path);

}  // namespace seamtest
