// The readers of the per-detection loop: the frames and the source chain
// of a single detection, a blend of consecutive rows and a user-list group.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "pixcore/error_codes.h"
#include "pixcore/status.h"
#include "starfit/detection_loop.h"
#include "starfit/detection_table.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/user_list.h"

namespace starfit {

using pixcore::object;

// Loads the frames for row s, then builds its chain. In user mode *rows stays 1, so Run visits
// each row even if it was already a neighbour in an earlier group. Otherwise a positive blend_size
// selects a blend, and zero or unused blend columns a single source.
PointSource* DetectionLoop::ReadDetection(int s, int* passive, int* rows) {
  *rows = 1;
  if (USER_INPUT != 0) return ReadUserData(s, passive);
  pixcore::TableInputList& t = files_.detections;
  const int id = t.iget(src_column, s);
  const int size = have_blend ? t.iget(blendsize_column, s) : 0;
  // A blend_size of 4 at row 8 of a 10-row table gives min(4, 10 - 8) = 2 rows.
  if (size > 0) {
    // A blend never reaches past the table's last row.
    *rows = std::min(size, t.getNumberRows() - s);
    *passive = *rows;
    ReadImagesForNextFit(s, *rows, id);
    return ReadBlendData(s, *rows);
  }
  *passive = 0;
  ReadImagesForNextFit(s, 1, id);
  return ReadFitData(s);
}

// Without a detection map, a tile is loaded only when the row's tile differs from the cached one,
// so successive rows of one tile share a load. With one, the map rows s to s + count - 1 are read
// first, because the tile choice and the copies work on detection_cache_.
void DetectionLoop::ReadImagesForNextFit(int s, int count, int id) {
  if (kind_ == InputKind::kTileMap && !have_detection_map_) {
    const int tile = tile_column >= 0 ? files_.detections.iget(tile_column, s) : 0;
    if (tile != tile_cache_->tile()) LoadTile(tile, id);
    return;
  }
  if (!have_detection_map_) return;  // "image_list": every frame is loaded
  detection_cache_->ReadMap(files_.detection_map, s, count, id);
  if (kind_ == InputKind::kTileMap) {
    // NextTile updates current_tile_ through the pointer, and a nonzero return has that tile
    // loaded before frames are copied from it.
    if (detection_cache_->NextTile(&current_tile_) != 0) LoadTile(current_tile_, id);
    detection_cache_->SelectiveCopy(*tile_cache_, 0);
    LoadCurrent();
  } else if (kind_ == InputKind::kTileLink) {
    LoadCurrent();
  } else {
    detection_cache_->SelectiveCopy(list_cache_, 1);
  }
}

// A user group can hold scattered rows, so the map is read by a list of line numbers instead of a
// start and a count. With a tile map, or without a detection map, the frames already loaded stay
// in use.
void DetectionLoop::ReadImagesForUserFit(const std::vector<int>& rows) {
  if (!have_detection_map_ || kind_ == InputKind::kTileMap) return;
  std::vector<long> lines(rows.begin(), rows.end());
  detection_cache_->ReadMap(files_.detection_map, lines.data(), static_cast<int>(lines.size()));
  if (kind_ == InputKind::kTileLink) {
    LoadCurrent();
  } else {
    detection_cache_->SelectiveCopy(list_cache_, 1);
  }
}

// The result is a raw pointer that the caller links into a chain; Run deletes the chain through
// its head.
PointSource* DetectionLoop::NewSource(const char* what) {
  PointSource* s = new (std::nothrow) PointSource();
  if (s == nullptr) {
    const std::string message = std::string("failed to allocate memory for ") + what;
    object::Stat.PrintErrorMessage(
        1, message.c_str(), pixcore::fn::IMAGE_SETUP | pixcore::msg::MEMORY_ALLOCATION_FAILED);
  }
  return s;
}

namespace {

// Position, identifiers and fitting area of row r of the detection table.
void InitializeFromRow(PointSource& s, pixcore::TableInputList& t, int r) {
  s.detection_id = t.iget(src_column, r);
  s.tile = tile_column >= 0 ? t.iget(tile_column, r) : 1;
  const double x = t.fget(x_column, r), y = t.fget(y_column, r);
  if (have_fit_area) {
    s.Initialize(x, y, t.fget(fitx_column, r), t.fget(fity_column, r));
  } else {
    s.Initialize(x, y);
  }
}

}  // namespace

PointSource* DetectionLoop::ReadFitData(int s) {
  PointSource* head = NewSource("FirstPS");
  if (head != nullptr) InitializeFromRow(*head, files_.detections, s);
  return head;
}

// Followers are appended at the tail, so the chain keeps table order with row s as its head. If an
// allocation fails, the sources linked so far are returned and the error has been reported through
// object::Stat.
PointSource* DetectionLoop::ReadBlendData(int s, int size) {
  PointSource* head = ReadFitData(s);
  if (head == nullptr) return nullptr;
  if (object::Stat.debug) {
    std::printf("detectx y %f %f detid %d\n", head->position.x, head->position.y,
                head->detection_id);
  }
  PointSource* last = head;
  for (int r = s + 1; r < s + size; ++r) {
    PointSource* follower = NewSource("NextPS");
    if (follower == nullptr) break;
    InitializeFromRow(*follower, files_.detections, r);
    last->next = follower;
    last = follower;
  }
  head->SetPassiveDeblending();
  return head;
}

PointSource* DetectionLoop::ReadUserData(int r, int* passive) {
  // With fewer than two rows there is nothing to search, and row r forms a group by itself.
  const std::vector<int> group =
      N_Rows >= 2 ? FindUserGroup(user_order, ra.data(), dec.data(), r, ANGULAR_DIST)
                  : std::vector<int>{r};
  // The second bound keeps the copy inside blend_det_id, which has N_Rows entries. Entries beyond
  // the group keep values from earlier groups.
  for (size_t f = 0; f < group.size() && f < blend_det_id.size(); ++f) {
    blend_det_id[f] = group[f];
  }
  ReadImagesForUserFit(group);
  pixcore::TableInputList& t = files_.detections;
  PointSource* head = nullptr;
  PointSource* last = nullptr;
  for (size_t f = 0; f < group.size(); ++f) {
    PointSource* s = NewSource(f == 0 ? "FirstPS" : "NextPS");
    if (s == nullptr) break;
    const int row = group[f];
    // User mode looks up no srcid column, so the id is the row counted from 1: row 0 becomes
    // detection 1.
    s->detection_id = row + 1;
    s->tile = 1;
    s->Initialize(t.fget(x_column, row), t.fget(y_column, row));
    if (f == 0 && object::Stat.debug) {
      std::printf("detectx y %f %f detid %d\n", s->position.x, s->position.y, row);
    }
    if (last == nullptr)
      head = s;
    else
      last->next = s;
    last = s;
  }
  // A lone source is left unmarked here, unlike in ReadBlendData. *passive is a plain 0 or 1 flag
  // in this mode, whereas a table blend passes its row count.
  if (head != nullptr && head->next != nullptr) head->SetPassiveDeblending();
  *passive = group.size() > 1 ? 1 : 0;
  return head;
}

}  // namespace starfit
