// The mask reader shared by the modules that read the frames' bit masks.
#include "support/geometry/read_mask.h"

#include <gtest/gtest.h>

#include <vector>

#include "synth/fits_frames.h"
#include "synth/temp_dir.h"

namespace {

using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;

// Writes small masks into a temporary directory and reads them back with read_mask, checking the
// status together with the pixel values. Each triple given to write_mask is x, y and value, and
// pixel (x, y) is found at y * nx + x in the plane. After an expected failure the status is put
// back to 0 before the next read, so one case's code cannot pass for another's.
TEST(ReadMask, SizeAndOpenFailuresAndValues) {
  TempDir dir;
  FrameDescription f;
  f.nx = 6;
  f.ny = 4;
  skyweave::synth::write_mask(dir.file("m.fits"), f, {{2, 1, 5}, {5, 3, -32768}}, 16);
  std::vector<short> plane;
  int status = 0;
  read_mask(dir.file("m.fits").c_str(), 6, 4, 0, &plane, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(plane.size(), 24u);
  EXPECT_EQ(plane[1 * 6 + 2], 5);
  // Index 23 is the last of the 24 pixels, and -32768 the lowest value a 16-bit short holds.
  EXPECT_EQ(plane[3 * 6 + 5], -32768);
  EXPECT_EQ(plane[0], 0);

  status = 0;
  read_mask(dir.file("m.fits").c_str(), 6, 5, 0, &plane, &status);
  EXPECT_EQ(status, kMaskSizeDiffers);
  status = 0;
  read_mask(dir.file("absent.fits").c_str(), 6, 4, 0, &plane, &status);
  EXPECT_EQ(status, kMaskOpenFailed);
}

// A caller that needs 16-bit masks refuses another type after the size
// check; by default the values are converted.
TEST(ReadMask, SixteenBitsDemandedOnlyWhenAsked) {
  TempDir dir;
  FrameDescription f;
  f.nx = 5;
  f.ny = 3;
  skyweave::synth::write_mask(dir.file("m32.fits"), f, {{4, 2, 9}}, 32);
  std::vector<short> plane;
  int status = 0;
  read_mask(dir.file("m32.fits").c_str(), 5, 3, 0, &plane, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(plane[2 * 5 + 4], 9);
  read_mask(dir.file("m32.fits").c_str(), 5, 3, 0, &plane, &status, MaskBitpix::kExactly16);
  EXPECT_EQ(status, kMaskNot16Bit);
  status = 0;
  // Both refusals apply here, a width of 4 against 5 and 32-bit data; the size code proves the
  // order.
  read_mask(dir.file("m32.fits").c_str(), 4, 3, 0, &plane, &status, MaskBitpix::kExactly16);
  EXPECT_EQ(status, kMaskSizeDiffers);
  skyweave::synth::write_mask(dir.file("m16.fits"), f, {{4, 2, 9}}, 16);
  status = 0;
  read_mask(dir.file("m16.fits").c_str(), 5, 3, 0, &plane, &status, MaskBitpix::kExactly16);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(plane[2 * 5 + 4], 9);
}

}  // namespace
