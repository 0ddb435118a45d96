// tessveto's map stages through the program: the deviation, dual-outlier
// and box stages of one frame, RM_THRESH against partly covered frame
// pixels, two stages on one output bit, the refine mode's counts in
// Stat.tbl, and a map that does not fit its frame's coverage.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;
using Pixel = std::pair<int, int>;

constexpr int kNx = 12, kNy = 10;

// A frame and its three maps on a grid of the frame's pixels, moved 0.45
// pixel along x: map pixel (j, i) covers 0.45 of frame pixel (j - 1, i)
// and 0.55 of frame pixel (j, i).
// `bad_order`, when given, names the file ("frame.fits", "dev.fits", ...)
// whose header also carries an AP_ORDER card of 12.
void write_stage_run(const TempDir& dir, const std::string& bad_order = "") {
  const std::vector<std::string> order_card = {skyweave::synth::fits_card("AP_ORDER", 12)};
  FrameDescription frame;
  frame.nx = kNx;
  frame.ny = kNy;
  if (bad_order == "frame.fits") frame.extra_cards = order_card;
  skyweave::synth::write_frame(dir.file("frame.fits"), frame);
  FrameDescription map =
      skyweave::synth::regridded_frame(skyweave::synth::grf_grid(30, 30), 9, 10, kNx, kNy);
  map.crpix1 += 0.45;
  const auto write = [&](const char* name, std::map<Pixel, float> values) {
    FrameDescription own = map;
    if (bad_order == name) own.extra_cards.push_back(order_card[0]);
    std::vector<float> pixels(kNx * kNy, 0.0f);
    for (const auto& [at, v] : values)
      pixels[static_cast<std::size_t>(at.second * kNx + at.first)] = v;
    skyweave::synth::write_float_image(dir.file(name), own, pixels);
  };
  write("dev.fits", {{{5, 3}, 9.0f}, {{1, 1}, 2.0f}});  // (1, 1) within the thresholds
  write("dual.fits", {{{5, 3}, -9.0f}, {{8, 6}, -0.5f}, {{2, 2}, 9.0f}});
  write("box.fits", {{{10, 8}, 0.1f}});
  for (const char* name : {"frame", "dev", "dual", "box"}) {
    skyweave::synth::write_list_file(dir.file(std::string(name) + ".lst"),
                                     {std::string(name) + ".fits"});
  }
}

ProgramResult tessveto(const TempDir& dir, std::vector<std::string> more) {
  std::vector<std::string> args = {"-id", "frame.lst", "-io", "dev.lst", "-dd", "dual.lst",
                                   "-ib", "box.lst",   "-tb", "5",       "-tt", "5"};
  args.insert(args.end(), more.begin(), more.end());
  return skyweave::testing::run_program("tessveto", args, dir.path(), 30);
}

// The frame pixels of the rejection mask with their values.
std::map<Pixel, int> flagged(const TempDir& dir) {
  const auto mask = skyweave::synth::read_fits_image(dir.file("frame_rmask.fits"));
  std::map<Pixel, int> out;
  for (int y = 0; y < kNy; ++y) {
    for (int x = 0; x < kNx; ++x) {
      const int v = static_cast<int>(mask.pixels[static_cast<std::size_t>(y * kNx + x)]);
      if (v != 0) out[{x, y}] = v;
    }
  }
  return out;
}

std::string stat_rows(const TempDir& dir) {
  const std::string text = skyweave::synth::read_text_file(dir.file("Stat.tbl"));
  const std::string types = "|    int     |     int         |\n";
  return text.substr(text.find(types) + types.size());
}

TEST(TessvetoStages, ThreeStagesAgainstRmThreshAndSharedBits) {
  TempDir dir;
  write_stage_run(dir);
  // RM_THRESH 0.4: both the 0.45 and the 0.55 parts flagged; the deviation
  // and dual stages share bit 1, each counting its own pixels.
  ProgramResult r = tessveto(dir, {"-t", "0.4", "-br", "0", "-bo", "1", "-db", "1", "-bb", "3"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::map<Pixel, int> low = {{{4, 3}, 2}, {{5, 3}, 2}, {{7, 6}, 2},
                                    {{8, 6}, 2}, {{9, 8}, 8}, {{10, 8}, 8}};
  EXPECT_EQ(flagged(dir), low);
  EXPECT_EQ(stat_rows(dir),
            "           0                 0\n"
            "           1                 2\n"
            "           3                 2\n");
  // RM_THRESH 0.5: only the 0.55 parts; dual and box stages share bit 3.
  r = tessveto(dir, {"-t", "0.5", "-br", "0", "-bo", "1", "-db", "3", "-bb", "3"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::map<Pixel, int> high = {{{5, 3}, 2 | 8}, {{8, 6}, 8}, {{10, 8}, 8}};
  EXPECT_EQ(flagged(dir), high);
  EXPECT_EQ(stat_rows(dir),
            "           0                 0\n"
            "           1                 1\n"
            "           3                 2\n");
}

// Refine mode: the deviation pixel on a shared detection (positive in the
// dual-outlier map) is counted and refined only at or above the threshold.
TEST(TessvetoStages, RefineModeCountsSharedDetections) {
  TempDir dir;
  write_stage_run(dir);
  // Make (5, 3) a shared detection: positive in the dual-outlier map.
  FrameDescription map =
      skyweave::synth::regridded_frame(skyweave::synth::grf_grid(30, 30), 9, 10, kNx, kNy);
  map.crpix1 += 0.45;
  std::vector<float> dual(kNx * kNy, 0.0f);
  dual[3 * kNx + 5] = 9.0f;
  skyweave::synth::write_float_image(dir.file("dual.fits"), map, dual);
  struct Case {
    std::vector<std::string> refine;
    const char* keywords;
    bool flagged;
  };
  const Case cases[] = {
      {{"-ro"}, "\\int N_Total = 1\n\\int Refined_Pixels = 0\n\\float Ratio = 0.000000\n", false},
      {{"-ro", "-rt", "10"},
       "\\int N_Total = 1\n\\int Refined_Pixels = 0\n\\float Ratio = 0.000000\n",
       false},
      {{"-ro", "-rt", "9"},
       "\\int N_Total = 1\n\\int Refined_Pixels = 1\n\\float Ratio = 1.000000\n",
       true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-t", "0.5", "-bo", "1", "-db", "2", "-bb", "3"};
    args.insert(args.end(), c.refine.begin(), c.refine.end());
    const ProgramResult r = tessveto(dir, args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const std::string text = skyweave::synth::read_text_file(dir.file("Stat.tbl"));
    EXPECT_EQ(text.substr(0, text.find('|')), c.keywords);
    EXPECT_EQ(flagged(dir).count({5, 3}), c.flagged ? 1u : 0u);
  }
}

// A coverage map smaller than the grid: the box stage's pixel (11, 9) lies
// past its end, which stops the run at that frame with COV MAP ARRAY OUT OF
// BOUND; no mask and no statistics table are left.
TEST(TessvetoStages, CoverageIndexPastTheCoverageMapStopsTheRun) {
  TempDir dir;
  write_stage_run(dir);
  FrameDescription map =
      skyweave::synth::regridded_frame(skyweave::synth::grf_grid(30, 30), 9, 10, kNx, kNy);
  std::vector<float> box(kNx * kNy, 0.0f);
  box.back() = 4.0f;
  skyweave::synth::write_float_image(dir.file("box.fits"), map, box);
  skyweave::synth::write_float_image(dir.file("cov.fits"), skyweave::synth::grf_grid(20, 20),
                                     std::vector<float>(400, 5.0f));
  ProgramResult r = tessveto(dir, {"-t", "0.5", "-cm", "cov.fits"});
  EXPECT_EQ(r.exit_status, 64);
  EXPECT_NE(r.output.find("coverge map index out of bound"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("COV MAP ARRAY OUT OF BOUND"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(dir.file("frame_rmask.fits")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("Stat.tbl")));
  // Without the box image the same run passes.
  r = skyweave::testing::run_program(
      "tessveto", {"-id", "frame.lst", "-io", "dev.lst", "-t", "0.5", "-cm", "cov.fits"},
      dir.path(), 30);
  EXPECT_EQ(r.exit_status, 0) << r.output;
}

// In refine mode the dual-outlier values are read at the deviation image's
// indices: a dual-outlier image of another size stops the run at that frame
// rather than read past its values.
TEST(TessvetoStages, RefineModeRefusesADualImageOfAnotherSize) {
  TempDir dir;
  write_stage_run(dir);
  const FrameDescription small =
      skyweave::synth::regridded_frame(skyweave::synth::grf_grid(30, 30), 9, 10, 4, 3);
  skyweave::synth::write_float_image(dir.file("dual.fits"), small, std::vector<float>(12, 1.0f));
  const ProgramResult r = tessveto(dir, {"-t", "0.5", "-ro"});
  EXPECT_EQ(r.exit_status, 64);
  EXPECT_NE(r.output.find("rmask_compute: dual.fits differs in size from its deviation image"),
            std::string::npos)
      << r.output;
  EXPECT_FALSE(std::filesystem::exists(dir.file("frame_rmask.fits")));
}

// The set-ups of a run keep headers and world coordinates from stage to
// stage and frame to frame: a run over frames of different pointings, whose
// maps lie on grids in different places, gives every frame the mask a run of
// that frame alone gives, with and without refine mode (which reads each
// frame's dual-outlier map for the deviation stage, and the dual stage then
// works on those values); refine mode leaves the dual stage's bit as it is
// without it.
TEST(TessvetoStages, EachFrameOfARunMasksAsItsOwnRunDoes) {
  TempDir dir;
  const FrameDescription grid = skyweave::synth::grf_grid(30, 30);
  std::vector<std::string> frames, devs, duals, boxes;
  for (int k = 0; k < 3; ++k) {
    const std::string n = std::to_string(k);
    FrameDescription frame;
    frame.nx = kNx;
    frame.ny = kNy;
    frame.ra += 0.3 * k / 3600.0;
    frame.crota2 = 4.0 * k;
    frames.push_back("f" + n + ".fits");
    skyweave::synth::write_frame(dir.file(frames.back()), frame);
    int shift = 0;
    for (auto* list : {&devs, &duals, &boxes}) {
      // Frames 0 and 2 have their three maps on one grid place; frame 1's
      // box image lies elsewhere.
      FrameDescription map = skyweave::synth::regridded_frame(grid, 9, 10, kNx, kNy);
      if (k == 1 && list == &boxes) map = skyweave::synth::regridded_frame(grid, 8, 11, kNx, kNy);
      map.crpix1 += 0.45;
      std::vector<float> pixels(kNx * kNy, 0.0f);
      pixels[static_cast<std::size_t>((2 + k) * kNx + 3 + shift)] = -9.0f;
      pixels[static_cast<std::size_t>((7 - k) * kNx + 9 - shift)] = 9.0f;
      ++shift;
      list->push_back("m" + n + "_" + std::to_string(shift) + ".fits");
      skyweave::synth::write_float_image(dir.file(list->back()), map, pixels);
    }
  }
  const auto run = [&](const std::string& out, std::size_t first, std::size_t count,
                       const std::vector<std::string>& mode) {
    std::filesystem::create_directories(dir.file(out));
    const auto part = [&](const std::vector<std::string>& names, const char* list) {
      const std::string name = out + "/" + list;
      skyweave::synth::write_list_file(
          dir.file(name),
          std::vector<std::string>(names.begin() + static_cast<long>(first),
                                   names.begin() + static_cast<long>(first + count)));
      return name;
    };
    std::vector<std::string> args = {"-id", part(frames, "frames.lst"),
                                     "-io", part(devs, "devs.lst"),
                                     "-dd", part(duals, "duals.lst"),
                                     "-ib", part(boxes, "boxes.lst"),
                                     "-tb", "5",
                                     "-tt", "5",
                                     "-t",  "0.3",
                                     "-bo", "1",
                                     "-db", "2",
                                     "-bb", "3",
                                     "-o",  out + "/rmask"};
    args.insert(args.end(), mode.begin(), mode.end());
    const ProgramResult r = skyweave::testing::run_program("tessveto", args, dir.path(), 30);
    ASSERT_EQ(r.exit_status, 0) << r.output;
  };
  const auto dual_bits = [](const std::vector<double>& mask) {
    std::vector<int> bits;
    for (const double v : mask) bits.push_back(static_cast<int>(v) & 4);
    return bits;
  };
  for (const std::string refine : {"", "-ro"}) {
    const std::vector<std::string> mode =
        refine.empty() ? std::vector<std::string>{} : std::vector<std::string>{refine};
    run("all" + refine, 0, frames.size(), mode);
    for (std::size_t k = 0; k < frames.size(); ++k) {
      const std::string one = "one" + std::to_string(k) + refine;
      run(one, k, 1, mode);
      const std::string mask = "f" + std::to_string(k) + "_rmask.fits";
      const auto alone = skyweave::synth::read_fits_image(dir.file(one + "/" + mask));
      const auto joint = skyweave::synth::read_fits_image(dir.file("all" + refine + "/" + mask));
      EXPECT_EQ(joint.pixels, alone.pixels) << mask << " " << refine;
      int flagged = 0;
      for (const double v : joint.pixels) flagged += v != 0.0;
      EXPECT_GT(flagged, 0) << mask << " " << refine;
      if (refine.empty()) continue;
      const auto plain = skyweave::synth::read_fits_image(dir.file("all/" + mask));
      const std::vector<int> bits = dual_bits(joint.pixels);
      EXPECT_EQ(bits, dual_bits(plain.pixels)) << mask;
      EXPECT_NE(std::count(bits.begin(), bits.end(), 4), 0) << mask;
    }
  }
}

// libwcs sizes its SIP tables by a header's orders without a bound: a
// frame or map whose order card is outside 0..9 is refused before its WCS
// is made, and no mask is written.
TEST(TessvetoStages, AHeaderWithASipOrderOutsideZeroToNineIsRefused) {
  for (const char* bad : {"frame.fits", "dev.fits", "dual.fits", "box.fits"}) {
    SCOPED_TRACE(bad);
    TempDir dir;
    write_stage_run(dir, bad);
    const ProgramResult r = tessveto(dir, {"-t", "0.5"});
    EXPECT_EQ(r.exit_status, 64) << r.output;
    EXPECT_NE(r.output.find("Error in keyword [AP_ORDER]: order 12 outside 0 to 9"),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("frame_rmask.fits")));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_NE(entry.path().filename().string().rfind(".", 0), 0u) << entry.path();
    }
  }
}

// A map placed beyond the GRF pixel range (its last pixel past the int
// range) is refused with BAD_KEYWORD_READ where its offsets are read, and no
// mask is written.
TEST(TessvetoStages, AMapOffsetBeyondTheGrfPixelRangeIsRefused) {
  for (const int offset : {2147483647, -2147483647}) {
    SCOPED_TRACE(offset);
    TempDir dir;
    write_stage_run(dir);
    skyweave::synth::write_float_image(
        dir.file("dev.fits"),
        skyweave::synth::regridded_frame(skyweave::synth::grf_grid(30, 30), offset, 10, kNx, kNy),
        std::vector<float>(kNx * kNy, 9.0f));
    const ProgramResult r = skyweave::testing::run_program(
        "tessveto", {"-id", "frame.lst", "-io", "dev.lst", "-t", "0.5", "-tt", "5"}, dir.path(),
        30);
    EXPECT_EQ(r.exit_status, 64) << r.output;
    EXPECT_NE(r.output.find("TWRPOFFX = " + std::to_string(offset) +
                            ", TWRPOFFY = 10 place "
                            "FITS file dev.fits outside the GRF pixel range\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("tessveto Error Message      0x0016"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("frame_rmask.fits")));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_NE(entry.path().filename().string().rfind(".", 0), 0u) << entry.path();
    }
  }
}

}  // namespace
