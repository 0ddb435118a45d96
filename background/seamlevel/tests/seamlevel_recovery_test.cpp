// Offsets recovered from a noisy 2x2 mosaic, checked against the tests'
// own least squares and its noise propagation; the clusters and tables of
// the same fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "background/seamlevel/tests/seamlevel_fixture.h"
#include "synth/fits_readback.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using seamtest::SkySet;
using seamtest::SkySpec;

// In list order: the 2x2 layout with 50-px overlaps, an isolated frame at
// position 3 and two frames far away forming a second cluster.
SkySpec mosaic_spec(double sigma) {
  // Each entry is x, y, width, height and offset. Frames 50 pixels apart and 100 wide share 50
  // columns, so side neighbours overlap in 50 x 100 pixels and diagonal ones in 50 x 50. The order
  // of the list matters: kClusters, the output names and the table ids are all positions in it.
  SkySpec s;
  s.frames = {{0, 0, 100, 100, 3.0},   {50, 0, 100, 100, -1.0},  {500, 500, 100, 100, 7.0},
              {0, 50, 100, 100, 0.5},  {50, 50, 100, 100, -2.5}, {800, 0, 100, 100, 1.5},
              {850, 0, 100, 100, -0.7}};
  s.sigma = sigma;
  s.blocks = {{0, 60, 60, 5, 5, true, 0.0}};  // in the overlap of all four
  return s;
}

// List positions, ascending. Position 2 is left out because that frame overlaps nothing. The tests
// take the last entry of each cluster, 4 and 6, as its anchor, so a reordering here changes what
// the offsets are measured against.
const std::vector<std::vector<int>> kClusters = {{0, 1, 3, 4}, {5, 6}};

struct Recovered {
  std::vector<double> offsets;  // by list position
};

// Runs seamlevel with output prefix c and reads the offset of each of the seven frames back from
// its outputs. The exit status is checked with EXPECT because a gtest ASSERT cannot be used in a
// function that returns a value; after a failed run the reads still go ahead.
Recovered run_and_read(const SkySet& set, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"-o", "c"};
  args.insert(args.end(), extra.begin(), extra.end());
  const auto r = seamtest::run_seamlevel(set, true, args);
  EXPECT_EQ(r.exit_status, 0) << r.output;
  Recovered out;
  for (int k = 0; k < 7; ++k) out.offsets.push_back(seamtest::corrected_offset(set, "c", k));
  return out;
}

TEST(SeamlevelRecovery, NoisyMosaicMatchesOwnLeastSquaresAndTruth) {
  skyweave::synth::TempDir dir;
  const SkySpec spec = mosaic_spec(1.0);
  const SkySet set = seamtest::write_sky_set(dir.path(), spec);
  // Both forms write with prefix c into the same directory, so the offsets of one pass have to be
  // read before the next run starts. The sparse form gets a tolerance ten times wider.
  for (const auto& [form, extra, tolerance] :
       std::vector<std::tuple<std::string, std::vector<std::string>, double>>{
           {"dense", {}, 1e-9}, {"sparse", {"-e"}, 1e-8}}) {
    const Recovered got = run_and_read(set, extra);
    for (const std::vector<int>& members : kClusters) {
      // The result is indexed by position m within the cluster, whereas got.offsets and
      // spec.frames are indexed by list position k. Mixing the two would go unnoticed for frames 0
      // and 1, where they coincide.
      const auto own = seamtest::own_least_squares(set, members, true, spec.sigma);
      const double anchor_truth = spec.frames[static_cast<std::size_t>(members.back())].offset;
      // Against the anchor's: the solution before it is centred on zero.
      const double anchor_got = got.offsets[static_cast<std::size_t>(members.back())];
      for (std::size_t m = 0; m < members.size(); ++m) {
        const int k = members[m];
        const double o = got.offsets[static_cast<std::size_t>(k)] - anchor_got;
        // Relative above 1 and absolute below it. Frame 0 lies 3.0 - (-2.5) = 5.5 above its
        // anchor, so the dense form may differ there by about 5.5e-9.
        EXPECT_NEAR(o, own.offsets[m], tolerance * std::max(1.0, std::fabs(own.offsets[m])))
            << form << " frame " << k;
        const double truth = spec.frames[static_cast<std::size_t>(k)].offset - anchor_truth;
        // The truth is missed by the noise itself, so the bound is four of the propagated
        // deviations. The 1e-12 leaves room for rounding where a deviation is zero.
        EXPECT_LE(std::fabs(o - truth), 4.0 * own.deviations[m] + 1e-12) << form << " frame " << k;
      }
      // After correction every overlap is level to its noise.
      for (std::size_t p = 0; p < members.size(); ++p) {
        for (std::size_t q = p + 1; q < members.size(); ++q) {
          long count = 0;
          const int a = members[p], b = members[q];
          // Takes the offsets just read, not the true ones, and returns the number of shared
          // pixels through count.
          const double diff = seamtest::corrected_mean_difference(
              set, a, b, got.offsets[static_cast<std::size_t>(a)],
              got.offsets[static_cast<std::size_t>(b)], &count);
          if (count > 0) {
            // With pixel noise 1 in both frames, the mean of count differences scatters by sqrt(2
            // / count). For 5000 shared pixels that is 0.02, so the limit is 0.08. The division is
            // why pairs without shared pixels are skipped.
            EXPECT_LE(std::fabs(diff), 4.0 * std::sqrt(2.0 / count)) << form << " " << a << b;
          }
        }
      }
    }
    // The isolated frame is not corrected.
    EXPECT_EQ(got.offsets[2], 0.0);
  }
}

TEST(SeamlevelRecovery, NoiseFreeMosaicGivesTheInjectedDifferences) {
  skyweave::synth::TempDir dir;
  const SkySpec spec = mosaic_spec(0.0);
  const SkySet set = seamtest::write_sky_set(dir.path(), spec);
  // The four combinations of -q and -e have to agree on the same answer. The failure message gives
  // just the number of options, so -e alone and -q alone read the same there.
  for (const std::vector<std::string>& extra :
       std::vector<std::vector<std::string>>{{}, {"-e"}, {"-q"}, {"-q", "-e"}}) {
    const Recovered got = run_and_read(set, extra);
    for (const std::vector<int>& members : kClusters) {
      const double anchor = spec.frames[static_cast<std::size_t>(members.back())].offset;
      const double anchor_got = got.offsets[static_cast<std::size_t>(members.back())];
      for (int k : members) {
        // Subtracting the anchor on both sides removes the constant that the overlaps cannot
        // determine. Frame 5 against frame 6, for instance, should give 1.5 - (-0.7) = 2.2.
        EXPECT_NEAR(got.offsets[static_cast<std::size_t>(k)] - anchor_got,
                    spec.frames[static_cast<std::size_t>(k)].offset - anchor, 1e-4)
            << "frame " << k << " with " << extra.size() << " options";
      }
    }
  }
}

// The cluster tables, the combined table's row order and the copied frame.
TEST(SeamlevelClusters, TablesPerClusterAndTheIsolatedFrameCopied) {
  skyweave::synth::TempDir dir;
  const SkySet set = seamtest::write_sky_set(dir.path(), mosaic_spec(1.0));
  const auto r = skyweave::testing::run_program("seamlevel",
                                                {"-i", set.regridded_list, "-d", set.regridded_list,
                                                 "-u", set.unc_list, "-t", "off.tbl", "-o", "c"},
                                                set.dir, 60);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // Image numbers in the messages count from 1, so list position 2 is reported as image 3. The
  // blank before the newline is part of the expected text.
  EXPECT_NE(r.output.find("Image # 3 {" + set.regridded[2] +
                          "] is a disconnected image. Output = input. \n"),
            std::string::npos);
  // Returns the first column of a table's data rows, which are recognised by their leading blank.
  // std::stoi skips that blank and stops at the first character after the number.
  auto ids = [&](const std::string& name) {
    std::vector<int> out;
    for (const std::string& line : skyweave::synth::masked_date_lines(
             skyweave::synth::read_text_file(set.dir + "/" + name))) {
      if (!line.empty() && line[0] == ' ') out.push_back(std::stoi(line));
    }
    return out;
  };
  // Positions 0, 1, 3 and 4 become ids 1, 2, 4 and 5, and the isolated frame's id 3 is appended to
  // the first cluster's table. The combined table is the two cluster tables one after the other.
  EXPECT_EQ(ids("off_1.tbl"), std::vector<int>({1, 2, 4, 5, 3}));
  EXPECT_EQ(ids("off_2.tbl"), std::vector<int>({6, 7}));
  EXPECT_EQ(ids("off.tbl"), std::vector<int>({1, 2, 4, 5, 3, 6, 7}));
  const auto copy = skyweave::synth::read_fits_image(set.dir + "/c_frame_3.fits");
  const auto input = skyweave::synth::read_fits_image(set.regridded[2]);
  // An exact comparison of the pixel vectors. NaN is unequal to itself, so one NaN pixel in this
  // frame would make it fail.
  EXPECT_EQ(copy.pixels, input.pixels);
  // Cluster numbers start at 1, and 0 marks a frame that belongs to none. An absent keyword does
  // not compare equal to 0.
  EXPECT_EQ(skyweave::synth::keyword_long(copy.cards, "CLUSTER"), 0L);
  const auto member = skyweave::synth::read_fits_image(set.dir + "/c_frame_6.fits");
  EXPECT_EQ(skyweave::synth::keyword_long(member.cards, "CLUSTER"), 2L);
}

}  // namespace
