/*
 * Builds the masks and grids the tests project, runs the program on them and reads the results
 * back as unsigned 16-bit patterns. GridMapper recomputes where a frame position falls on the
 * grid, so expected positions do not come from the program under test. Mask bits and at_grid count
 * pixels from 0, while GridMapper takes and returns FITS positions counted from 1, so callers add
 * or subtract 1 between them.
 */
#include "reproject/tesswarpflag/tests/tesswarpflag_fixture.h"

#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"

namespace tesswarpflag_test {

FrameDescription sip_frame(double ra, double dec, std::uint64_t seed) {
  FrameDescription f;
  f.nx = 40;
  f.ny = 32;
  f.ra = ra;
  f.dec = dec;
  f.crota2 = 4.0;
  set_frame_sip(f, 3, 1.5, 4, seed);
  return f;
}

FrameDescription grid_frame(long nx, long ny, double ra, double dec, double cdelt, double crota2) {
  // grf_grid takes the pixel size in arcseconds: a cdelt of 1/3600 degree becomes 1.0.
  FrameDescription g = skyweave::synth::grf_grid(nx, ny, cdelt * 3600.0, crota2);
  g.ra = ra;
  g.dec = dec;
  return g;
}

std::vector<MaskBits> placement_bits(const FrameDescription& f, bool unsigned16) {
  std::vector<MaskBits> bits = {{10, 10, 1}, {11, 10, 4}, {30, 22, unsigned16 ? 32768 : -32768}};
  for (long y = 0; y < f.ny; ++y) {
    for (long x = 0; x < f.nx; ++x) {
      // One test with || adds a corner pixel once; a 40 x 32 frame gets 140 edge entries.
      if (x == 0 || y == 0 || x == f.nx - 1 || y == f.ny - 1) bits.push_back({x, y, 2});
    }
  }
  // Columns 18 to 21 and rows 14 to 17 are fixed numbers, central only in a 40 x 32 frame, whose
  // 0-based centre is (19.5, 15.5).
  for (long y = 14; y < 18; ++y) {
    for (long x = 18; x < 22; ++x) bits.push_back({x, y, 16});
  }
  return bits;
}

// unsigned16 must match the flag given to placement_bits, since 32768 does not fit a signed 16-bit
// pixel.
void write_bits(const std::string& path, const FrameDescription& frame,
                const std::vector<MaskBits>& bits, bool unsigned16) {
  if (unsigned16) {
    skyweave::synth::write_mask_unsigned16(path, frame, bits);
  } else {
    skyweave::synth::write_mask(path, frame, bits, 16);
  }
}

std::uint16_t Projected::at_grid(long col, long row) const {
  // Moves a grid pixel into the box: with ox = 12, grid column 15 is box column 3.
  const long x = col - ox, y = row - oy;
  if (x < 0 || y < 0 || x >= nx || y >= ny) return 0;
  return bits[static_cast<std::size_t>(y * nx + x)];
}

Projected read_projected(const std::string& path) {
  const auto image = skyweave::synth::read_fits_image(path);
  Projected p;
  p.nx = image.nx();
  p.ny = image.ny();
  // A missing offset card reads as -1, so it cannot pass for a true offset of 0.
  p.ox = skyweave::synth::keyword_long(image.cards, "TWRPOFFX").value_or(-1);
  p.oy = skyweave::synth::keyword_long(image.cards, "TWRPOFFY").value_or(-1);
  for (double v : image.pixels) {
    // Goes through the signed type first because converting a negative double straight to unsigned
    // is undefined; -32768 becomes 32768, which is bit 15 alone.
    p.bits.push_back(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
  }
  p.cards = image.cards;
  return p;
}

skyweave::testing::ProgramResult run_flag(const TempDir& dir,
                                          const std::vector<std::string>& args) {
  return skyweave::testing::run_program("tesswarpflag", args, dir.path(), 30);
}

// Keeps a reference to the frame, which must outlive the mapper; the grid description is needed
// only during construction.
GridMapper::GridMapper(const FrameDescription& frame, const FrameDescription& grid)
    : frame_(frame),
      frame_wcs_(skyweave::synth::frame_wcs(frame)),
      grid_(skyweave::synth::frame_wcs(grid)) {}

bool GridMapper::position(double x, double y, double* gx, double* gy) const {
  // The distortion is applied to the pixel position first, because frame_wcs_ supplies only the
  // linear part.
  if (frame_.sip) skyweave::synth::sip_forward(*frame_.sip, x, y, &x, &y);
  double ra = 0.0, dec = 0.0;
  int off = 0;
  pix2wcs(frame_wcs_.get(), x, y, &ra, &dec);
  wcs2pix(grid_.get(), ra, dec, gx, gy, &off);
  return off == 0;
}

bool fits_verified(const std::string& path) {
  return skyweave::testing::run_program("/usr/bin/fitsverify", {"-q", path}, "", 20).exit_status ==
         0;
}

}  // namespace tesswarpflag_test
