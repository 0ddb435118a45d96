// tesswarpflag end to end on three distorted frames: every flagged pixel's
// bits land in the grid pixel that an independent computation (the
// fixture's own SIP evaluator and libwcs) puts its centre in, neighbours
// share the grid pixels at their common edge, no bit strays from the
// pixels that carry it, bit 15 survives in signed and unsigned masks, and
// the headers describe the boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "reproject/tesswarpflag/tests/tesswarpflag_fixture.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/text_files.h"
#include "tests/support/tables/tarn_readback.h"

using namespace tesswarpflag_test;
using skyweave::synth::keyword_double;
using skyweave::synth::keyword_long;

namespace {

// CRVAL1 needs more digits than single precision holds.
constexpr double kGridRa = 359.9876543;
constexpr double kGridDec = 2.0;

struct Placement {
  TempDir dir;
  // Turned 17 deg and 1.7 times finer than the frames.
  FrameDescription grid = grid_frame(130, 130, kGridRa, kGridDec, kArcsec / 1.7, 17.0);
  std::vector<FrameDescription> frames = {
      sip_frame(kGridRa + 8 * kArcsec, kGridDec - 5 * kArcsec, 11),
      sip_frame(kGridRa - 12 * kArcsec, kGridDec + 9 * kArcsec, 12),
      sip_frame(kGridRa + 3 * kArcsec, kGridDec + 4 * kArcsec, 13)};
  skyweave::testing::ProgramResult result;

  bool unsigned_mask(std::size_t i) const { return i == 0; }

  Placement() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const std::string name = "mask" + std::to_string(i + 1) + ".fits";
      write_bits(dir.file(name), frames[i], placement_bits(frames[i], unsigned_mask(i)),
                 unsigned_mask(i));
      names.push_back(name);
    }
    skyweave::synth::write_list_file(dir.file("masks.lst"), names);
    skyweave::synth::write_grf_table(dir.file("grid.tbl"), grid);
    result = run_flag(dir, {"-i", "masks.lst", "-fi", "grid.tbl", "-g", "geom.tbl"});
  }
};

std::uint16_t pattern(long bits) { return static_cast<std::uint16_t>(bits & 0xFFFF); }

// Every bit of every non-zero grid pixel belongs to a flagged pixel whose
// centre lies within two grid pixels (along each grid axis) of the grid
// pixel's centre.
void expect_no_stray_bits(const Projected& out, const GridMapper& map,
                          const std::vector<MaskBits>& bits) {
  std::vector<double> cx, cy;
  for (const MaskBits& b : bits) {
    double gx = 0.0, gy = 0.0;
    map.position(b.ix + 1.0, b.iy + 1.0, &gx, &gy);
    cx.push_back(gx);
    cy.push_back(gy);
  }
  for (long r = 0; r < out.ny; ++r) {
    for (long q = 0; q < out.nx; ++q) {
      const std::uint16_t v = out.bits[r * out.nx + q];
      std::uint16_t explained = 0;
      const double x = q + out.ox + 1.0, y = r + out.oy + 1.0;  // FITS centre on the grid
      for (std::size_t k = 0; k < bits.size() && v != 0; ++k) {
        if (std::max(std::fabs(cx[k] - x), std::fabs(cy[k] - y)) <= 2.0) {
          explained |= pattern(bits[k].bits);
        }
      }
      EXPECT_EQ(v & ~explained, 0) << "bits " << v << " at grid pixel " << x << " " << y;
    }
  }
}

TEST(TesswarpflagPlacement, BitsLandOnTheGridPixelsOfTheirCentres) {
  Placement p;
  ASSERT_EQ(p.result.exit_status, 0) << p.result.output;
  const auto table = skyweave::testing::read_int_rows(p.dir.file("geom.tbl"), 5);
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(skyweave::synth::read_text_file(p.dir.file("interpmask_masks.lst")),
            "interpmask_mask1.fits\ninterpmask_mask2.fits\ninterpmask_mask3.fits\n");
  for (std::size_t i = 0; i < p.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const std::string name = "interpmask_mask" + std::to_string(i + 1) + ".fits";
    const Projected out = read_projected(p.dir.file(name));
    EXPECT_EQ(table.texts[i], name);
    EXPECT_EQ(table.rows[i][0], static_cast<int>(i + 1));
    EXPECT_EQ(table.rows[i][1], out.nx);
    EXPECT_EQ(table.rows[i][2], out.ny);
    EXPECT_EQ(table.rows[i][3], out.ox);
    EXPECT_EQ(table.rows[i][4], out.oy);
    const std::vector<MaskBits> bits = placement_bits(p.frames[i], p.unsigned_mask(i));
    const GridMapper map(p.frames[i], p.grid);
    for (const MaskBits& b : bits) {
      double gx = 0.0, gy = 0.0;
      ASSERT_TRUE(map.position(b.ix + 1.0, b.iy + 1.0, &gx, &gy));
      const std::uint16_t v = out.at_grid(std::lround(gx) - 1, std::lround(gy) - 1);
      EXPECT_EQ(v & pattern(b.bits), pattern(b.bits)) << "pixel " << b.ix << " " << b.iy;
    }
    double ex = 0.0, ey = 0.0;  // the middle of the neighbours' shared edge
    ASSERT_TRUE(map.position(11.5, 11.0, &ex, &ey));
    EXPECT_EQ(out.at_grid(std::lround(ex) - 1, std::lround(ey) - 1), 5);
    expect_no_stray_bits(out, map, bits);
  }
}

// BITPIX 16 without scaling, two axes, the grid's CRVAL in full precision,
// no matrix or distortion card, and a WCS that places a sky position where
// the grid does less the offsets.
TEST(TesswarpflagPlacement, HeadersDescribeTheBoxes) {
  Placement p;
  ASSERT_EQ(p.result.exit_status, 0) << p.result.output;
  const skyweave::WcsPtr grid = skyweave::synth::frame_wcs(p.grid);
  for (std::size_t i = 0; i < p.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const std::string path = p.dir.file("interpmask_mask" + std::to_string(i + 1) + ".fits");
    EXPECT_TRUE(fits_verified(path));
    const Projected out = read_projected(path);
    EXPECT_EQ(keyword_long(out.cards, "BITPIX"), 16L);
    EXPECT_EQ(keyword_long(out.cards, "NAXIS"), 2L);
    std::string header;
    for (const std::string& card : out.cards) {
      const std::string key = card.substr(0, card.find_first_of(" =", 0));
      const bool matrix =
          key.size() == 5 && key[3] == '_' && (key.rfind("CD", 0) == 0 || key.rfind("PC", 0) == 0);
      const bool sip = key.rfind("A_", 0) == 0 || key.rfind("B_", 0) == 0 ||
                       key.rfind("AP_", 0) == 0 || key.rfind("BP_", 0) == 0;
      EXPECT_FALSE(matrix || sip || key == "CROTA1" || key == "BZERO" || key == "BSCALE" ||
                   key == "BLANK" || key == "NAXIS3" || key == "REFINED")
          << card;
      header += card;
    }
    EXPECT_NEAR(*keyword_double(out.cards, "CRVAL1"), kGridRa, 1e-9);
    EXPECT_NEAR(*keyword_double(out.cards, "CRVAL2"), kGridDec, 1e-9);
    header += std::string("END") + std::string(77, ' ');
    const skyweave::WcsPtr own(wcsinit(header.c_str()));
    ASSERT_NE(own, nullptr);
    for (double x : {5.0, 20.0, 35.0}) {
      double ra = 0.0, dec = 0.0, gx = 0.0, gy = 0.0, ox = 0.0, oy = 0.0;
      int off = 0;
      skyweave::synth::frame_pixel_to_sky(p.frames[i], x, 16.0, &ra, &dec);
      wcs2pix(grid.get(), ra, dec, &gx, &gy, &off);
      wcs2pix(own.get(), ra, dec, &ox, &oy, &off);
      EXPECT_NEAR(ox, gx - out.ox, 1e-6);
      EXPECT_NEAR(oy, gy - out.oy, 1e-6);
    }
  }
}

}  // namespace
