// The twins' frame geometry and boxes: where tesswarpflag takes its world
// coordinates and two-plane record from, and the box rules of both.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "reproject/common/twin_front.h"
#include "synth/fits_frames.h"
#include "synth/temp_dir.h"

using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;

namespace {

// The fixed turn of 17 degrees sets each grid at an angle to the frames, whose crota2 the tests
// leave at its default.
FrameDescription grid_of(long nx, long ny, double ra, double dec) {
  FrameDescription g;
  g.nx = nx;
  g.ny = ny;
  g.ra = ra;
  g.dec = dec;
  g.crota2 = 17.0;
  return g;
}

struct Geom {
  // Starts at a value that no test expects, so a status that was never set cannot pass for the
  // success value 0.
  int status = -1;
  TwinGrid box;
  std::string printed;
};

// Runs twin_geom_trans once against a grid built from the description and gathers status, box and
// printed text. An empty pointing name stands for no pointing image. There is no assertion inside,
// so the capture is ended and the record released after a failed run too.
Geom geom(Twin twin, const std::string& image, const std::string& pointing,
          const FrameDescription& grid_desc) {
  const skyweave::WcsPtr grid = skyweave::synth::frame_wcs(grid_desc);
  TwinGeomInput in;
  in.image = image.c_str();
  in.pointing = pointing.c_str();
  TwoPlaneRecord rec{};
  Geom g;
  testing::internal::CaptureStdout();
  g.status = twin_geom_trans(twin, in, &g.box, &rec, grid.get(), 0);
  // Pushes out what stdio still buffers, so that it lands in the captured text and not in the
  // test's own output.
  std::fflush(stdout);
  g.printed = testing::internal::GetCapturedStdout();
  Release_TwoPlane(&rec);
  return g;
}

TEST(TwinGeom, BoxesOfBothTwins) {
  TempDir dir;
  FrameDescription frame;
  frame.nx = 30;
  frame.ny = 20;
  frame.ra = 150.0;
  frame.dec = 2.0;
  skyweave::synth::write_frame(dir.file("inside.fits"), frame);
  FrameDescription far = frame;
  // One degree in right ascension is nearly a full degree on the sky at declination 2, which puts
  // this frame off the 100 by 100 grid.
  far.ra = 151.0;
  skyweave::synth::write_frame(dir.file("off.fits"), far);
  const FrameDescription big = grid_of(100, 100, 150.0, 2.0);
  const FrameDescription small = grid_of(6, 5, 150.0, 2.0);
  for (Twin twin : {Twin::kTesscast, Twin::kTesswarpflag}) {
    SCOPED_TRACE(twin == Twin::kTesscast ? "tesscast" : "tesswarpflag");
    const Geom inside = geom(twin, dir.file("inside.fits"), "", big);
    ASSERT_EQ(inside.status, 0) << inside.printed;
    // At equal pixel sizes a 30 by 20 rectangle turned by 17 degrees spans 30 cos 17 + 20 sin 17,
    // about 28.7 + 5.8 = 34.5 pixels.
    EXPECT_GT(inside.box.image_x, 30);  // turned 17 degrees: the box is wider
    EXPECT_GT(inside.box.offset_x, 0.0);
    // An outline around the whole grid gives the whole grid for both.
    const Geom around = geom(twin, dir.file("inside.fits"), "", small);
    ASSERT_EQ(around.status, 0) << around.printed;
    EXPECT_EQ(around.box.image_x, 6);
    EXPECT_EQ(around.box.image_y, 5);
    EXPECT_EQ(around.box.offset_x, 0.0);
    EXPECT_EQ(around.box.offset_y, 0.0);
    // The two failures keep separate codes: a readable frame that misses the grid, and a file name
    // that was never written to the directory.
    EXPECT_EQ(geom(twin, dir.file("off.fits"), "", big).status, 0x130005);
    EXPECT_EQ(geom(twin, dir.file("missing.fits"), "", big).status, 0x140011);
  }
}

// A mask without world coordinates: tesswarpflag takes them, and the
// two-plane record, from the pointing image; without one it stops.
TEST(TwinGeom, MaskWithoutWcsUsesThePointingImage) {
  TempDir dir;
  FrameDescription frame;
  frame.nx = 30;
  frame.ny = 20;
  frame.ra = 150.0;
  frame.dec = 2.0;
  skyweave::synth::write_frame(dir.file("bcd.fits"), frame);
  FrameDescription bare = frame;
  // Only the coordinate keywords go; the 30 by 20 size stays, so the mask and bcd.fits describe
  // the same outline once the pointing is borrowed.
  bare.omit_keywords = {"CTYPE1", "CTYPE2", "CRVAL1", "CRVAL2", "CRPIX1",
                        "CRPIX2", "CD1_1",  "CD1_2",  "CD2_1",  "CD2_2"};
  skyweave::synth::write_frame(dir.file("mask.fits"), bare);
  const FrameDescription grid = grid_of(100, 100, 150.0, 2.0);
  const Geom own = geom(Twin::kTesswarpflag, dir.file("bcd.fits"), "", grid);
  const Geom borrowed =
      geom(Twin::kTesswarpflag, dir.file("mask.fits"), dir.file("bcd.fits"), grid);
  ASSERT_EQ(borrowed.status, 0) << borrowed.printed;
  // Compared exactly, offsets included: the same keywords and the same frame size must lead to the
  // same box, whichever file supplied the coordinates.
  EXPECT_EQ(borrowed.box.image_x, own.box.image_x);
  EXPECT_EQ(borrowed.box.image_y, own.box.image_y);
  EXPECT_EQ(borrowed.box.offset_x, own.box.offset_x);
  EXPECT_EQ(borrowed.box.offset_y, own.box.offset_y);
  const Geom alone = geom(Twin::kTesswarpflag, dir.file("mask.fits"), "", grid);
  EXPECT_EQ(alone.status, 0x130009);
  EXPECT_NE(alone.printed.find("geom_trans: Error initializing WCS structure for image"),
            std::string::npos);
}

}  // namespace
