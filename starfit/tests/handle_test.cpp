// The image handle over real frames, counting FITS opens: kept frames keep
// their cache positions and are not reopened, dropped frames needed again
// are read again, a blend's union holds shared frames once, borrowed frames
// are never freed by the borrower, a strict borrow of a missing frame ends
// the run, and a tile cache walked in tile order opens each frame once per
// tile visit.
#include "starfit/handle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "starfit/descriptors.h"
#include "starfit/tests/starfit_test_support.h"
#include "synth/fits_frames.h"
#include "synth/text_files.h"

namespace {

using starfit::Handle;
using starfit::MapFile;

long long opens() { return pixcore::io_counters().fits_opens; }

class StarfitHandle : public starfit_test::StarfitTest {
 protected:
  void SetUp() override {
    StarfitTest::SetUp();
    std::vector<std::string> frames;
    skyweave::synth::FrameDescription f;
    f.nx = f.ny = 8;
    for (int k = 1; k <= 6; ++k) {
      frames.push_back(dir.file("frame" + std::to_string(k) + ".fits"));
      skyweave::synth::write_frame(frames.back(), f);
    }
    skyweave::synth::write_list_file(dir.file("images.lst"), frames);
    skyweave::synth::write_text_file(dir.file("det.map"),
                                     "title\nDetection#,Tile#,#Images,Image_indices\n"
                                     "1,1,3,1,2,3\n2,1,3,2,3,4\n3,2,1,5\n4,2,2,1,2\n5,2,3,3,3,2\n");
    skyweave::synth::write_text_file(dir.file("tile.map"),
                                     "Tile#,#Images,Image_indices\n1,2,1,2\n2,3,2,3,6\n");
    run_with(
        {"TilelinkFilename = " + dir.file("det.map"), "TileMapFilename = " + dir.file("tile.map")});
    image_list =
        std::make_unique<pixcore::File>(dir.file("images.lst").c_str(), pixcore::kRequired);
    ASSERT_EQ(image_list->Open("r"), 0);
    detection_map = OpenMap(starfit::TilelinkLabel);
    tile_map = OpenMap(starfit::TileMapLabel);
    masks = std::make_unique<starfit::NumberedMasks>(starfit::MaskListLabel,
                                                     starfit::MaskValueLabel, starfit::NMasksLabel);
  }

  std::unique_ptr<MapFile> OpenMap(char const** descriptor) {
    auto map = std::make_unique<MapFile>(descriptor, pixcore::kRequired);
    map->Parse();
    map->Open("r");
    map->Read();
    map->image_count = 6;
    return map;
  }

  void Load(Handle& h) { h.ReadData(*image_list, no_sigmas, no_pmask, *masks); }

  std::unique_ptr<pixcore::File> image_list;
  pixcore::File no_sigmas{"", pixcore::kOptionalQuiet};
  pixcore::InputMask no_pmask{"", pixcore::kOptionalQuiet};
  std::unique_ptr<MapFile> detection_map, tile_map;
  std::unique_ptr<starfit::NumberedMasks> masks;
};

TEST_F(StarfitHandle, SetUpdatesKeepSharedFramesInPlace) {
  struct Step {
    const char* name;
    int line, count;             // detection-map lines (count > 1: a blend)
    std::vector<int> frames;     // the set, 0-based, in entry order
    std::vector<int> positions;  // their cache positions
    long long opened;            // frames opened by the step
  };
  const std::vector<Step> steps = {
      {"first detection reads all its frames", 0, 1, {0, 1, 2}, {0, 1, 2}, 3},
      {"shared frames stay, the new one takes the free position", 1, 1, {1, 2, 3}, {1, 2, 0}, 1},
      {"nothing shared: all freed, one read", 2, 1, {4}, {0}, 1},
      {"dropped frames needed again are read again", 3, 1, {0, 1}, {0, 1}, 2},
      {"a blend's union holds shared frames once", 0, 2, {0, 1, 2, 3}, {0, 1, 2, 3}, 2},
      {"a frame twice on a line is held once", 4, 1, {2, 1}, {2, 1}, 0},
  };
  Handle h(6);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    h.ReadMap(*detection_map, s.line, s.count, s.line + 1);
    const long long before = opens();
    Load(h);
    EXPECT_EQ(opens() - before, s.opened);
    EXPECT_EQ(h.set().frame, s.frames);
    EXPECT_EQ(h.set().position, s.positions);
    EXPECT_EQ(h.detection_id(), s.line + 1);
  }
  EXPECT_EQ(h.frames_read(), 9);
}

TEST_F(StarfitHandle, BorrowedFramesAreNeverFreedByTheBorrower) {
  Handle big;
  big.ReadMap(*image_list);
  Load(big);
  EXPECT_EQ(big.size(), 6);
  EXPECT_EQ(big.tile(), 1);
  const long long before = opens();
  for (int line = 0; line < 5; ++line) {
    Handle detection(6);
    detection.ReadMap(*detection_map, line, line + 1);
    detection.SelectiveCopy(big, 1);
    for (int state : detection.set().state) EXPECT_EQ(state, starfit::kEntryBorrowed);
  }  // each borrower is gone; the big handle's frames must still be whole
  EXPECT_EQ(opens(), before);
  for (int frame = 0; frame < 6; ++frame) EXPECT_EQ(big.HaveImage(frame), frame);

  // Not strict: what the tile lacks is left for ReadData, which reads only that.
  Handle tile(3);
  tile.ReadMap(*tile_map, 1, 0);  // tile 2: frames 2, 3, 6
  Load(tile);
  Handle detection(6);
  detection.ReadMap(*detection_map, 1, 2);  // frames 2, 3, 4
  detection.SelectiveCopy(tile, 0);
  EXPECT_EQ(detection.set().state,
            (std::vector<int>{starfit::kEntryBorrowed, starfit::kEntryBorrowed,
                              starfit::kEntryNotLoaded}));
  const long long then = opens();
  Load(detection);
  EXPECT_EQ(opens() - then, 1);
}

TEST_F(StarfitHandle, AStrictBorrowOfAMissingFrameEndsTheRun) {
  EXPECT_EXIT(
      {
        Handle small(6);
        small.ReadMap(*tile_map, 0, 0);  // frames 1 and 2 only
        Load(small);
        Handle detection(6);
        detection.ReadMap(*detection_map, 0, 1);  // frames 1, 2, 3
        std::fflush(stdout);
        dup2(2, 1);
        detection.SelectiveCopy(small, 1);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0x40),
      starfit_test::fatal_pattern("ERROR: STARFIT: the big handle doesn't have the needed image \n",
                                  0xE0040));
}

TEST_F(StarfitHandle, ATileCacheOpensEachFrameOncePerTileVisit) {
  // Detections sorted by tile: 1, 1, 1, 2, 2, then tile 1 again.
  const std::vector<int> tiles = {1, 1, 1, 2, 2, 1};
  Handle cache(3);
  int visits_opens = 0;
  for (size_t d = 0; d < tiles.size(); ++d) {
    if (tiles[d] == cache.tile()) continue;
    const long long before = opens();
    cache.ReadMap(*tile_map, tiles[d] - 1, static_cast<int>(d) + 1);
    Load(cache);
    visits_opens += static_cast<int>(opens() - before);
  }
  // Tile 1: frames 1, 2; tile 2 keeps frame 2 and reads 3 and 6; tile 1
  // again keeps frame 2 and reads frame 1.
  EXPECT_EQ(visits_opens, 2 + 2 + 1);
  EXPECT_EQ(cache.frames_read(), 5);
}

}  // namespace
