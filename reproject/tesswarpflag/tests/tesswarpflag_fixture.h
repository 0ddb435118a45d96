// tesswarpflag's test fixture: masks on distorted frames (the bit sets of
// the placement checks), the grid as a GRF table, a run over a mask list,
// and the read-back of projected masks by their 16-bit patterns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace tesswarpflag_test {

using skyweave::synth::FrameDescription;
using skyweave::synth::MaskBits;
using skyweave::synth::TempDir;

constexpr double kArcsec = 1.0 / 3600.0;

// A 40 x 32 frame of 1" pixels at (ra, dec), turned 4 deg, with a seeded
// SIP distortion of order 3.
FrameDescription sip_frame(double ra, double dec, std::uint64_t seed);

// The grid (CDELT/CROTA2 form, reference pixel at its centre) at (ra, dec)
// with pixels of cdelt [deg], turned crota2 [deg].
FrameDescription grid_frame(long nx, long ny, double ra, double dec, double cdelt, double crota2);

// The placement bits of `frame`: 1 and 4 on the neighbours (10, 10) and
// (11, 10), 2 on every edge pixel, a 4 x 4 block of 16 at the centre and
// bit 15 at (30, 22); `unsigned16` gives bit 15 as 32768, else as -32768.
std::vector<MaskBits> placement_bits(const FrameDescription& frame, bool unsigned16);

// Writes the mask (16-bit, signed or unsigned) with `frame`'s header.
void write_bits(const std::string& path, const FrameDescription& frame,
                const std::vector<MaskBits>& bits, bool unsigned16);

// A projected mask: size, offsets and the 16-bit pattern of every pixel.
struct Projected {
  long nx = 0, ny = 0, ox = 0, oy = 0;
  std::vector<std::uint16_t> bits;
  std::vector<std::string> cards;
  std::uint16_t at_grid(long col, long row) const;  // 0-based grid pixel; 0 outside the box
};
Projected read_projected(const std::string& path);

// tesswarpflag over `args` in dir.
skyweave::testing::ProgramResult run_flag(const TempDir& dir, const std::vector<std::string>& args);

// Frame positions onto the grid by an independent computation: the
// fixture's SIP evaluator and libwcs (the frame's linear WCS, then the
// grid's).
class GridMapper {
 public:
  GridMapper(const FrameDescription& frame, const FrameDescription& grid);
  // The grid FITS position of FITS position (x, y) of the frame; false when
  // libwcs puts it off the grid's projection.
  bool position(double x, double y, double* gx, double* gy) const;
  const skyweave::WcsPtr& grid() const { return grid_; }

 private:
  const FrameDescription& frame_;
  skyweave::WcsPtr frame_wcs_, grid_;
};

// fitsverify -q passes on path.
bool fits_verified(const std::string& path);

}  // namespace tesswarpflag_test
