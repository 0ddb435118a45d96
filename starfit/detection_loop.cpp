/*
 * Drives the fit of each detection from loading its frames to recording the result. SetUpCaches
 * must succeed before Run, because it creates the caches and sets current_, the cache that frame
 * selection and the marking of bad sources work on. Run then takes a source chain from
 * ReadDetection, passes it to FitDetection, marks sources and frames and deletes the chain.
 * N_Images is shared run state, rewritten for each detection.
 */
#include "starfit/detection_loop.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "pixcore/status.h"
#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"

namespace starfit {

using pixcore::object;

namespace {

// A cache made with the capacity; null after its report.
std::unique_ptr<Handle> NewCache(int capacity, const char* name) {
  std::unique_ptr<Handle> cache(new (std::nothrow) Handle(capacity));
  if (cache == nullptr) {
    std::string message = std::string("failed to allocate memory for ") + name;
    object::Stat.PrintErrorMessage(1, message.c_str(), handle_code::kMemory);
  }
  return cache;
}

// Frame positions, model and derivative images of every source of the chain.
void ComputeImageDerivatives(PointSource* head) {
  for (PointSource* s = head; s != nullptr; s = s->next) {
    s->SetLocalPositions();
    s->ComputeImage(0);
    s->ComputeImageDerivatives();
  }
}

}  // namespace

DetectionLoop::DetectionLoop(LoopFiles& files, Fitting& fit, InputKind kind,
                             bool have_detection_map, double chi2_improvement)
    : files_(files),
      fit_(fit),
      kind_(kind),
      have_detection_map_(have_detection_map),
      chi2_improvement_(chi2_improvement) {}

// The tile cache is sized once from the whole tile map, so changing tiles needs no new cache. A
// detection map or tile link adds a cache of MAX_N_Images that takes over current_, while a tile
// or list cache stays as the source its frames are copied from.
bool DetectionLoop::SetUpCaches(int first_tile) {
  current_tile_ = first_tile;
  if (kind_ == InputKind::kTileMap) {
    int largest = 0;
    files_.tile_map.FindMaxNImages(&largest);
    tile_cache_ = NewCache(largest, "CurrentTileHandle");
    if (tile_cache_ == nullptr) return false;
    current_ = tile_cache_.get();
    if (!have_detection_map_) LoadTile(first_tile, 0);
  } else if (kind_ == InputKind::kImageList) {
    list_cache_.ReadMap(files_.image_list);
    list_cache_.ReadData(files_.image_list, files_.sigma_list, files_.pmask, files_.masks);
    current_ = &list_cache_;
  }
  if (have_detection_map_ || kind_ == InputKind::kTileLink) {
    detection_cache_ = NewCache(MAX_N_Images, "CurrentDetectionHandle");
    if (detection_cache_ == nullptr) return false;
    current_ = detection_cache_.get();
  }
  return object::Stat.code == 0;
}

// Tiles count from 1 and map rows from 0: tile 3 is read from row 2.
void DetectionLoop::LoadTile(int tile, int id) {
  tile_cache_->ReadMap(files_.tile_map, tile - 1, id);
  tile_cache_->ReadData(files_.image_list, files_.sigma_list, files_.pmask, files_.masks);
}

void DetectionLoop::LoadCurrent() {
  current_->ReadData(files_.image_list, files_.sigma_list, files_.pmask, files_.masks);
}

// A null chain ends the whole loop, not just one detection. A blend of 3 rows read at s = 4 moves
// s to 6, and the loop's increment then reaches row 7.
void DetectionLoop::Run(int n) {
  for (int s = 0; s < n; ++s) {
    if (object::Stat.debug) std::printf("loop detection no %d\n", s);
    int passive = 0, rows = 1;
    PointSource* chain = ReadDetection(s, &passive, &rows);
    if (chain == nullptr) return;
    s += rows - 1;  // a blend's other rows are not detections of their own
    FitDetection(chain, passive);
    current_->MarkBadPointSources(chain, files_.bad_masks);
    current_->MarkBadImages(chain, files_.bad_map);
    chain->DeleteAll();
  }
}

// The full allocation is left to FitSelected, so a detection that no frame accepts needs only the
// limited one and is still recorded, with status 0.
void DetectionLoop::FitDetection(PointSource* chain, int passive) {
  fit_.status = 0;
  N_Images = 0;
  chain->LimitedAllocateAll();
  int count = 0;
  current_->SelectImages(chain, fit_, &count, files_.out_map);
  N_Images = count;
  if (count > 0) {
    FitSelected(chain, passive);
    return;
  }
  files_.table.RecordResult(chain, fit_);
  std::printf("WARNING: there are no images left to fit for detection # %d\n", chain->detection_id);
  std::printf("with the pixel coordinates: %f %f\n", chain->position.x, chain->position.y);
}

void DetectionLoop::FitSelected(PointSource* chain, int passive) {
  chain->AllocateAll();
  chain->NormalizeAllFluxes();
  fit_.Minimize(chain, chi2_improvement_);
  // A NaN compares false with any limit, so it needs its own test.
  if (fit_.reduced_chi2 > 1000000.0 || std::isnan(fit_.reduced_chi2)) {
    files_.table.RecordResult(chain, fit_);  // failed, with the search's status
    return;
  }
  // Minimize may have split off further sources, so the images are built over the whole chain at
  // its final positions. ComputeUncertainties needs both the model and the derivative images.
  ComputeImageDerivatives(chain);
  chain->CheckDeblendStatus();
  fit_.ComputeUncertainties(chain);
  files_.table.RecordResult(chain, fit_, passive);
}

}  // namespace starfit
