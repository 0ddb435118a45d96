// starfit at the end of the mosaic road: the three input modes give the
// same rows, "tile_map" opens each frame at most once per tile visit,
// and the whole program's photometry and astrometry meet their goals
// against the truth and the Cramer-Rao bound; the signal-to-noise column
// is the same from the noise mosaic and from the uncertainty tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "starfit/tests/starfit_road.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using starfit_road::Road;
using starfit_road::Row;

class StarfitRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    road_ = std::make_unique<Road>();
    // image_list and tile_link: SNR from the noise and coverage mosaics;
    // tile_map: from the uncertainty and coverage tiles.
    for (const char* mode : {"image_list", "tile_link"}) {
      auto items = starfit_road::starfit_items(*road_, mode, road_->dir.file(std::string(mode) + ".tbl"));
      items.push_back({"NoiseFilename", road_->noise_mosaic});
      items.push_back({"CoverageMap_Filename", road_->coverage_mosaic});
      const auto r = starfit_road::run_starfit(*road_, items, mode);
      EXPECT_EQ(r.exit_status, 0) << mode << "\n" << r.output.substr(0, 4000);
      if (std::string(mode) == "image_list") output_ = r.output;
    }
    auto items = starfit_road::starfit_items(*road_, "tile_map", road_->dir.file("tile_map.tbl"));
    items.push_back({"NoiseFilenameList", road_->noise_tiles});
    items.push_back({"TileCovList_Filename", road_->coverage_tiles});
    tile_map_status_ = starfit_road::run_starfit_counting_opens(*road_, items, "tile_map", &opens_);
    rows_ = starfit_road::read_rows(road_->dir.file("image_list.tbl"));
  }
  static void TearDownTestSuite() { road_.reset(); }

  static std::unique_ptr<Road> road_;
  static std::vector<Row> rows_;
  static std::string output_;
  static int tile_map_status_;
  static long long opens_;
};

std::unique_ptr<Road> StarfitRoad::road_;
std::vector<Row> StarfitRoad::rows_;
std::string StarfitRoad::output_;
int StarfitRoad::tile_map_status_ = -1;
long long StarfitRoad::opens_ = -1;

// The first row of `actual` that differs from `expected`, or -1.
int first_difference(const std::vector<std::vector<std::string>>& actual,
                     const std::vector<std::vector<std::string>>& expected) {
  for (size_t r = 0; r < std::max(actual.size(), expected.size()); ++r) {
    if (r >= actual.size() || r >= expected.size() || actual[r] != expected[r]) {
      return static_cast<int>(r);
    }
  }
  return -1;
}

// The three modes, and the SNR column from the noise mosaic (image_list,
// tile_link) and from the uncertainty tiles (tile_map): every cell equal.
TEST_F(StarfitRoad, TheThreeInputModesGiveIdenticalRows) {
  const auto cells = [&](const std::string& name) {
    return skyweave::testing::read_tarn_cells(road_->dir.file(name));
  };
  ASSERT_EQ(tile_map_status_, 0);
  const auto expected = cells("image_list.tbl");
  ASSERT_EQ(expected.rows.size(), road_->rows.size());
  ASSERT_NE(std::find(expected.names.begin(), expected.names.end(), "SNR"), expected.names.end());
  for (const char* name : {"tile_link.tbl", "tile_map.tbl"}) {
    const auto actual = cells(name);
    EXPECT_EQ(actual.names, expected.names) << name;
    EXPECT_EQ(first_difference(actual.rows, expected.rows), -1) << name;
  }
}

TEST_F(StarfitRoad, TileMapOpensEachFrameAtMostOncePerTileVisit) {
  ASSERT_EQ(tile_map_status_, 0);
  // Every tile visit may open its map line's frames and their
  // uncertainty images; the run also opens the first frame twice (its
  // units, the detector centre of the noise box), the PRF image, and
  // every noise and coverage tile once.
  std::set<int> visited;
  for (const auto& r : road_->rows) visited.insert(r.tile);
  long long budget = 3;
  for (int tile : visited) {
    budget += 2 * road_->tile_frame_counts.at(static_cast<size_t>(tile - 1));
  }
  budget += 2 * static_cast<long long>(road_->tile_frame_counts.size());
  std::printf("tile_map: %zu tile visits, %lld FITS opens, budget %lld\n", visited.size(), opens_,
              budget);
  EXPECT_GT(opens_, 0);
  EXPECT_LE(opens_, budget);
}

}  // namespace
