// The per-detection loop of starfit: reads each detection (a single row, a
// blend of consecutive rows or a user-list group), loads the frames that
// contain it into the frame caches the input type calls for, fits it in
// the frames that accept it, records the result and marks bad sources and
// bad frames.
#pragma once

#include <memory>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/masks.h"
#include "pixcore/table_input.h"
#include "starfit/char_image.h"
#include "starfit/common/buffer_file.h"
#include "starfit/handle.h"
#include "starfit/map_file.h"
#include "starfit/numbered_masks.h"
#include "starfit/point_source_table.h"

namespace starfit {

class Fitting;
class PointSource;

enum class InputKind { kTileMap, kTileLink, kImageList };

// The files and outputs the loop works with, all owned by the caller.
struct LoopFiles {
  pixcore::TableInputList& detections;
  MyTableOutputList& table;
  pixcore::File& image_list;
  pixcore::File& sigma_list;
  MapFile& tile_map;
  MapFile& detection_map;
  pixcore::InputMask& pmask;
  NumberedMasks& masks;
  CharImage& bad_masks;
  BufferFile& out_map;
  BufferFile& bad_map;
};

class DetectionLoop {
 public:
  DetectionLoop(LoopFiles& files, Fitting& fit, InputKind kind, bool have_detection_map,
                double chi2_improvement);
  // The frame caches of the input type; false after the error that ends the run.
  bool SetUpCaches(int first_tile);
  // Every detection from row 0 while s < n.
  void Run(int n);

 private:
  // One detection from row s: its chain, the passive count, the rows it takes.
  PointSource* ReadDetection(int s, int* passive, int* rows);
  void ReadImagesForNextFit(int s, int count, int id);
  void ReadImagesForUserFit(const std::vector<int>& rows);
  void LoadTile(int tile, int id);
  void LoadCurrent();
  PointSource* ReadFitData(int s);
  PointSource* ReadBlendData(int s, int size);
  PointSource* ReadUserData(int r, int* passive);
  PointSource* NewSource(const char* what);
  void FitDetection(PointSource* chain, int passive);
  void FitSelected(PointSource* chain, int passive);

  LoopFiles& files_;
  Fitting& fit_;
  InputKind kind_;
  bool have_detection_map_;
  double chi2_improvement_;
  int current_tile_ = 0;
  std::unique_ptr<Handle> tile_cache_;       // CurrentTileHandle
  std::unique_ptr<Handle> detection_cache_;  // CurrentDetectionHandle
  Handle list_cache_;                        // the big handle
  Handle* current_ = nullptr;
};

}  // namespace starfit
