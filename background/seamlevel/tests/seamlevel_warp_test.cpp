// The road into seamlevel: noise-free distorted frames, each with its own
// background offset, regridded by tesswarp onto refgrid's grid; seamlevel
// -q gives the offsets back less one common constant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/synthsky.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"
#include "tests/support/warp_outputs.h"

namespace {

TEST(SeamlevelWarp, RegriddedFramesGiveTheInjectedOffsetsBack) {
  SynthSpec spec;
  spec.frames = 8;
  spec.size = 64;
  spec.step_arcsec = 22.0;
  // No stars, no noise and no spike frame: what differs between frames, apart from the distortion
  // and pointing, is the background added below.
  spec.stars = 0;
  spec.noise_sigma = 0.0;
  spec.spike_frame = -1;
  // One entry per frame, indexed together with spec.frames; a change of the frame count needs a
  // change here.
  const std::vector<double> offsets = {1.5, -2.0, 0.25, 3.0, -0.75, 0.0, 2.25, -1.25};
  skyweave::synth::TempDir dir;
  // Has to come before the loop. It writes the tables and lists used further down, along with
  // frames that lack the offsets; the loop then writes those frames again under the same names.
  synth_write_dataset(spec, dir.file("data"));
  std::vector<skyweave::synth::FrameDescription> frames = synth_frames(spec);
  for (int i = 0; i < spec.frames; ++i) {
    // Added to the background a frame already has, so a level common to the frames stays in and
    // drops out with the common constant at the end.
    frames[static_cast<std::size_t>(i)].background += offsets[static_cast<std::size_t>(i)];
    skyweave::synth::write_frame(dir.file("data/" + synth_frame_name(i)),
                                 frames[static_cast<std::size_t>(i)]);
  }
  auto r = skyweave::testing::run_program("refgrid", {"-i", "data/frames.tbl", "-o", "grf.tbl"},
                                          dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  r = skyweave::testing::run_tesswarp(dir, {"-id", "data/frames.lst", "-iu", "data/uncs.lst", "-fi",
                                            "grf.tbl", "-o", "interp", "-c", "cov"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // Noise-free frames have zero uncertainties, which no pixel may use: the
  // run goes without them.
  std::vector<std::string> regridded;
  for (int i = 0; i < spec.frames; ++i) {
    const std::string name = synth_frame_name(i);
    // Relative names, which resolve because seamlevel runs in dir.path(), where tesswarp left its
    // output.
    regridded.push_back("interp_" + name);
  }
  skyweave::synth::write_list_file(dir.file("regridded.lst"), regridded);
  r = skyweave::testing::run_program(
      "seamlevel", {"-q", "-i", "regridded.lst", "-d", "regridded.lst", "-o", "level"}, dir.path(),
      60);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  std::vector<double> solved;
  for (int i = 0; i < spec.frames; ++i) {
    const auto cards = skyweave::synth::read_fits_cards(
        dir.file("level_" + regridded[static_cast<std::size_t>(i)]));
    const auto cluster = skyweave::synth::keyword_long(cards, "CLUSTER");
    // All frames must share one cluster. Two clusters would each have a free constant of their
    // own, and the single one subtracted below could not fit both.
    ASSERT_EQ(cluster, 1L) << "frame " << i;
    // The keyword is a single-precision copy; the frame holds the offset in full.
    const auto in =
        skyweave::synth::read_fits_image(dir.file(regridded[static_cast<std::size_t>(i)]));
    const auto out = skyweave::synth::read_fits_image(
        dir.file("level_" + regridded[static_cast<std::size_t>(i)]));
    double offset = 0.0;
    for (std::size_t p = 0; p < in.pixels.size(); ++p) {
      // False for NaN, so pixels the regridding left undefined are passed over. The correction is
      // one constant per frame, so the first defined pixel gives all of it.
      if (in.pixels[p] == in.pixels[p]) {
        offset = in.pixels[p] - out.pixels[p];
        break;
      }
    }
    solved.push_back(offset);
  }
  // The last frame fixes the constant, so its own check below holds by construction; the other
  // seven carry the test.
  const double common = solved.back() - offsets.back();
  for (int i = 0; i < spec.frames; ++i) {
    // Compares with the injected values. The tolerance has to cover single-precision pixels as
    // well as the regridding.
    EXPECT_NEAR(solved[static_cast<std::size_t>(i)] - common, offsets[static_cast<std::size_t>(i)],
                1e-4)
        << "frame " << i;
  }
}

}  // namespace
