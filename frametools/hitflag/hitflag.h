// hitflag: the flagged pixel groups of a mask listed as detections. Every
// connected group of pixels that the bit pattern selects is one detection
// at its brightest pixel in the companion image; the complete table lists
// every pixel of every group with its detection number.
#pragma once

#include "frametools/common/group_fill.h"
#include "frametools/common/group_node.h"
#include "pixcore/list_element.h"

namespace pixcore {
class FitsInputImage;
class InputMask;
class TableOutputList;
class ToolUsage;
}  // namespace pixcore

namespace hitflag {

namespace code {
inline constexpr int kSizeMismatch = 0x270048;
inline constexpr int kMapAllocation = 0x27004F;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kMask[];
extern char const* kImage[];
extern char const* kMinArea[];
extern char const* kBitPattern[];
extern char const* kLog[];
extern char const* kAncillary[];
extern char const* kNeighborType[];
extern char const* kTable[];
extern char const* kDetectedPixels[];
extern char const* kDetections[];
extern char const* kCompleteTable[];

const pixcore::ToolUsage& usage_table();

class node : public frametools::GroupNode {
 public:
  // The group counter, raised by the constructor with descriptors and by
  // every Reset: each group of the mask has its own label.
  static int count;

  pixcore::ListElement<int> min_area;
  pixcore::StringCell neighbor_type;
  float centroid_x = 0.0f;
  float centroid_y = 0.0f;
  float max_flux = 0.0f;

  // The group node, with its two parameters.
  node(char const** min_area_descriptor, char const** neighbor_descriptor);
  // A list only: the detection and complete nodes.
  node();
  void Parse() override;
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;
  virtual void AddPoint(int x, int y, int id, float flux) { points_.Add(x, y, id, flux); }
  // The flux-weighted mean of the pixel centres and the largest flux.
  virtual void ComputeCentroid();
  void Reset() override;

  // The group of the seed (x, y): pixels the mask rejects, each with its
  // mask value as flux.
  void BuildNode(pixcore::InputMask& mask, frametools::LabelMap& labels, int x, int y);
  // The group's brightest pixel (or its middle point) into `detections`.
  void CopyDetection(node& detections, const float* image);
  void CopyDetection(node& detections);
  void FindBrightest(int* x, int* y, int* id, float* flux, const float* image);
  void FindMiddle(int* x, int* y, int* id, float* flux);
  // Every pixel of the group into `complete`, with the detection number.
  void RecordCompleteTable(node& complete, int detection);
  void CreateDetectionTable(pixcore::TableOutputList& table);
  void CreateCompleteDetectionTable(pixcore::TableOutputList& table);

 private:
  frametools::NeighborType rule_ = frametools::NeighborType::kSidesOnly;
};

// The grouping pass: every group into `detections` and, when the complete
// table is named, every pixel into it (in memory); returns the groups. The
// caller writes the complete table with the detection table.
int Hitscans(pixcore::InputMask& mask, pixcore::FitsInputImage& image, node& detections,
             pixcore::TableOutputList& complete_table);

int hitflag_main(int argc, char** argv);

}  // namespace hitflag
