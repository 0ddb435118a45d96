// Copying a frame into the fitting engine: the useful-pixel list and the
// chain's maps into it (against a plain linear deduplication over many
// random chains), the degrees of freedom over slots, the per-frame flux
// estimates, and a position no PRF covers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "starfit/border.h"
#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/tests/model_fixtures.h"
#include "starfit/tests/starfit_test_support.h"

namespace {

using namespace starfit;

// Checks Fitting::CopyData against a second, slower computation of the same result. The fixture
// builds a linked chain of sources at chosen frame positions, make_frame supplies pixels with
// known values and masks, and reference_copy derives the expected list and maps from the same
// chain and frame. One Fitting object serves a whole test, so repeated copies also show what
// carries over between slots and calls. The later tests read the engine's degrees of freedom and
// the estimates accumulated on the sources themselves.
struct Frame {
  int nx, ny;
  std::vector<float> image, sigma;
  // The view points into this frame's vectors, so the frame has to outlive it; a temporary frame
  // lasts only to the end of the full expression that uses it.
  Fitting::FrameView view() const { return {image.data(), sigma.data(), nx, ny}; }
};

// Pixel values 1 + index / 100, uncertainties 0.5 except where `bad` says.
Frame make_frame(int nx, int ny, const std::vector<int>& bad = {}) {
  Frame f{nx, ny, std::vector<float>(static_cast<size_t>(nx) * ny), std::vector<float>(static_cast<size_t>(nx) * ny, 0.5f)};
  for (int k = 0; k < nx * ny; ++k) f.image[k] = 1.0f + k / 100.0f;
  // A negative uncertainty marks the pixel as masked, since only values above 0 count as useful.
  for (int k : bad) f.sigma[k] = -1.0f;
  return f;
}

// The list and maps by the plain rule: every area pixel inside the frame
// with a positive uncertainty is appended unless already listed.
struct Reference {
  std::vector<int> list;
  std::vector<std::vector<int>> maps;
};

Reference reference_copy(const Frame& f, PointSource* head, int slot) {
  Reference ref;
  auto for_area = [&](PointSource* s, auto&& visit) {
    const int px = pixel_of(s->LocalPS[slot].x), py = pixel_of(s->LocalPS[slot].y);
    // Integer halving puts the extra pixel of an even area on the low side: size 4 at pixel 10
    // starts at 8 and covers 8 to 11, while size 5 covers 8 to 12.
    const int ox = px - s->FitX / 2, oy = py - s->FitY / 2;
    for (int y = oy; y < oy + s->FitY; ++y) {
      for (int x = ox; x < ox + s->FitX; ++x) visit(x, y);
    }
  };
  auto useful = [&](int x, int y) {
    // The bounds come first because sigma may not be read outside the frame, and because an index
    // alone is ambiguous: x = -1 in row y has the index of the last pixel of row y - 1.
    return x >= 0 && x < f.nx && y >= 0 && y < f.ny && f.sigma[y * f.nx + x] > 0.0f;
  };
  for (PointSource* s = head; s; s = s->next) {
    for_area(s, [&](int x, int y) {
      if (!useful(x, y)) return;
      const int index = y * f.nx + x;
      if (std::find(ref.list.begin(), ref.list.end(), index) == ref.list.end()) ref.list.push_back(index);
    });
  }
  for (PointSource* s = head; s; s = s->next) {
    std::vector<int> map;
    for_area(s, [&](int x, int y) {
      const auto at = std::find(ref.list.begin(), ref.list.end(), y * f.nx + x);
      // The map holds positions in the list, not frame indices, and -1 for pixels that are not
      // useful, whatever the search returned.
      map.push_back(useful(x, y) ? static_cast<int>(at - ref.list.begin()) : -1);
    });
    ref.maps.push_back(map);
  }
  return ref;
}

// The PRF of the fixture over the first 100 x 100 detector pixels only.
class PartialPrf : public starfit_test::MemoryPrf {
 public:
  PartialPrf() : MemoryPrf(51, 51, 5, 5, starfit_test::smooth_prf(51, 51)) {
    // The samples are held in a local copy while the array is set up again for the single smaller
    // box, then moved back in as array 0.
    std::vector<double> samples = arrays[0];
    CreateArray(1);
    setPRFSize(51, 51);
    arrays[0] = std::move(samples);
    AddBox(0, 100, 100, 0, 0);
  }
};

class CopyData : public starfit_test::StarfitTest {
 protected:
  void SetUp() override {
    StarfitTest::SetUp();
    // The number of frames is set before fit.Create, and chain() places each source in that many
    // slots.
    MAX_N_Images = N_Images = 2;
    prf = std::make_unique<starfit_test::MemoryPrf>(51, 51, 5, 5, starfit_test::smooth_prf(51, 51));
    PointSource::SetPRF_Array(prf.get());
    fit.Create(0);
  }
  void TearDown() override {
    // The unique_ptr owns only the first source; the rest hang on raw next links and are deleted
    // through the head before it goes.
    if (head) head->DeleteTheTrail();
    head.reset();
    PointSource::SetPRF_Array(nullptr);
    StarfitTest::TearDown();
  }

  // A chain of sources of fitting area fx x fy at the frame positions given.
  void chain(int fx, int fy, const std::vector<std::pair<double, double>>& at) {
    if (head) head->DeleteTheTrail();
    head.reset();
    PointSource* last = nullptr;
    for (const auto& p : at) {
      auto* s = new PointSource();
      // The area size has to be set before Allocate, and the maps are later read over AreaSize()
      // entries.
      s->FitX = fx;
      s->FitY = fy;
      s->Allocate();
      for (int i = 0; i < MAX_N_Images; ++i) starfit_test::place(*s, i, p.first, p.second);
      if (last) {
        last->next = s;
      } else {
        head.reset(s);
      }
      last = s;
    }
  }

  void expect_matches_reference(const Frame& f, int slot) {
    const Reference ref = reference_copy(f, head.get(), slot);
    const int n = fit.CopyData(f.view(), head.get(), slot);
    ASSERT_EQ(n, static_cast<int>(ref.list.size()));
    // With no useful pixel only the returned count is compared; the slot's arrays and the maps are
    // left unchecked.
    if (n == 0) return;
    ASSERT_EQ(fit.slots[slot].n, n);
    for (int k = 0; k < n; ++k) {
      const float sigma = f.sigma[ref.list[k]];
      ASSERT_EQ(fit.slots[slot].d[k], f.image[ref.list[k]]) << "entry " << k;
      ASSERT_EQ(fit.slots[slot].var[k], static_cast<double>(sigma) * sigma);
    }
    int i = 0;
    for (PointSource* s = head.get(); s; s = s->next, ++i) {
      const std::vector<int> map(s->Map(slot), s->Map(slot) + s->AreaSize());
      ASSERT_EQ(map, ref.maps[i]) << "source " << i;
    }
  }

  std::unique_ptr<starfit_test::MemoryPrf> prf;
  std::unique_ptr<PointSource> head;
  Fitting fit;
};

TEST_F(CopyData, ListsEachUsefulPixelOnceInOrderOfFirstAppearance) {
  struct Case {
    const char* what;
    int fit;
    std::vector<std::pair<double, double>> at;
    std::vector<int> bad;
    int useful;
  };
  // The counts follow from the areas. Overlap: columns 9 to 11 and 11 to 13 make 5 distinct
  // columns of 3 rows, 15. Corner: columns -2 to 2 and rows 17 to 21 keep 3 x 3 inside, 9.
  const std::vector<Case> cases = {
      {"one source inside", 5, {{10.3, 10.7}}, {}, 25},
      {"even area: one more to the left and below", 4, {{10.3, 10.7}}, {}, 16},
      {"areas overlapping by one column", 3, {{10.5, 10.5}, {12.5, 10.5}}, {}, 15},
      {"on the frame's corner", 5, {{0.2, 19.8}}, {}, 9},
      {"masked pixels left out", 3, {{10.5, 10.5}}, {9 * 20 + 9, 11 * 20 + 11}, 7},
      {"every pixel masked", 3, {{10.5, 10.5}}, {189, 190, 191, 209, 210, 211, 229, 230, 231}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chain(c.fit, c.fit, c.at);
    const Frame f = make_frame(20, 20, c.bad);
    expect_matches_reference(f, 0);
    EXPECT_EQ(fit.dof, c.useful);
  }
}

TEST_F(CopyData, OverlappingAreasShareTheirListEntries) {
  chain(3, 3, {{10.5, 10.5}, {12.5, 10.5}});
  ASSERT_EQ(fit.CopyData(make_frame(20, 20).view(), head.get(), 0), 15);
  // Column 11 of the first area is column 0 of the second.
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(head->Map(0)[row * 3 + 2], head->next->Map(0)[row * 3]);
    // Equal entries could both be -1, so this makes sure that the shared pixels are really listed.
    EXPECT_GE(head->next->Map(0)[row * 3], 0);
  }
}

TEST_F(CopyData, StampMapEqualsLinearDeduplicationOnRandomChains) {
  std::mt19937 rng(20261226);
  std::uniform_real_distribution<double> pos(-1.0, 17.0);
  std::uniform_int_distribution<int> size(1, 6), length(1, 4), coin(0, 9);
  for (int trial = 0; trial < 1000; ++trial) {
    const int nx = 12 + trial % 5, ny = 10 + trial % 7;
    std::vector<std::pair<double, double>> at(static_cast<size_t>(length(rng)));
    const double cx = pos(rng), cy = pos(rng);
    // Offsets run from about -0.17 to 2.83 pixels around a common point, so the areas often
    // overlap, and points near or beyond the edge leave areas partly or wholly outside the frame.
    for (auto& p : at) p = {cx + pos(rng) / 6.0, cy + pos(rng) / 6.0};
    std::vector<int> bad;
    for (int k = 0; k < nx * ny; ++k) {
      if (coin(rng) == 0) bad.push_back(k);
    }
    chain(size(rng), size(rng), at);
    // Alternating slots on one engine means each copy follows others of different frame sizes and
    // chains, so leftover state would show as a mismatch.
    const int slot = trial % 2;
    SCOPED_TRACE(trial);
    expect_matches_reference(make_frame(nx, ny, bad), slot);
  }
}

TEST_F(CopyData, DegreesOfFreedomRestartAtSlotZeroAndAddUpOverSlots) {
  chain(3, 3, {{10.5, 10.5}});
  const Frame f = make_frame(20, 20);
  fit.CopyData(f.view(), head.get(), 0);
  fit.CopyData(f.view(), head.get(), 1);
  EXPECT_EQ(fit.dof, 18);
  // Copying slot 0 again discards the 9 + 9 = 18 gathered so far and counts 9 afresh, so the slots
  // of a fit have to be copied starting from 0.
  fit.CopyData(f.view(), head.get(), 0);
  EXPECT_EQ(fit.dof, 9);
}

TEST_F(CopyData, FluxEstimateIsTheCentrePixelOverTheCentreSample) {
  chain(3, 3, {{10.3, 10.6}, {3.5, 3.5}});
  Frame f = make_frame(20, 20);
  // The second source's own pixel is masked: no estimate from it.
  f.sigma[3 * 20 + 3] = -1.0f;
  const TwoDPoint& p = head->LocalPS[0];
  // The sample lies opposite to the source's offset from the border centre: 0.2 pixels below cx
  // gives 25.5 + 1 = 26.5, column 26.
  const int col = static_cast<int>(51 / 2.0 - 5 * (p.x - head->Array_border->cx[0]));
  const int row = static_cast<int>(51 / 2.0 - 5 * (p.y - head->Array_border->cy[0]));
  const double sample = prf->samples()[static_cast<size_t>(row) * 51 + col];
  fit.CopyData(f.view(), head.get(), 0);
  fit.CopyData(f.view(), head.get(), 1);
  // The estimates are summed over the two slots, not averaged; the centre pixel, index 210, holds
  // 3.1.
  EXPECT_DOUBLE_EQ(head->flux, 2 * f.image[10 * 20 + 10] / sample);
  EXPECT_EQ(head->estimate_count, 2);
  EXPECT_EQ(head->positive_count, 2);
  // Pixel values grow with the index: the maximum is the area's last pixel.
  EXPECT_DOUBLE_EQ(head->sum_of_maxima, 2.0 * f.image[11 * 20 + 11]);
  EXPECT_EQ(head->next->flux, 0.0);
  EXPECT_EQ(head->next->estimate_count, 0);
  // The other eight pixels of this area are still positive, so it counts once per slot even
  // without a flux estimate.
  EXPECT_EQ(head->next->positive_count, 2);
}

TEST_F(CopyData, APositionNoPrfCoversEndsTheRun) {
  prf = std::make_unique<PartialPrf>();
  // The assignment above destroyed the PRF registered in SetUp, so the new one is registered
  // before any source is placed.
  PointSource::SetPRF_Array(prf.get());
  chain(3, 3, {{300.5, 10.5}});
  const Frame f = make_frame(20, 20);
  // The statement runs in a child process whose stderr is matched, hence stdout is redirected
  // there; if CopyData returned, exit code 0 would fail the test.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        fit.CopyData(f.view(), head.get(), 0);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0x40),
      starfit_test::fatal_pattern("ERROR: STARFIT: could not find a PRF \n", 0x3E0040));
}

}  // namespace
