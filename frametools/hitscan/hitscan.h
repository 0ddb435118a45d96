// hitscan: radiation hits found in one image and marked in a 16-bit mask.
// The image is cut into groups of connected pixels above a segmentation
// threshold (from clipped statistics of the image, or the parameter itself
// for a signal-to-noise image); each group is a small hit, a line or a
// streak by the node's tests, and its pixels then get the hit bit. The
// mask starts as a copy of the status mask, so upstream bits stay.
#pragma once

#include "frametools/common/group_fill.h"
#include "frametools/common/group_node.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"

namespace pixcore {
class FitsInputImage;
class Image;
class OutputMask;
class ToolUsage;
}  // namespace pixcore

namespace hitscan {

namespace code {
inline constexpr int kOutOfRange = 0x270049;
inline constexpr int kUnknownValue = 0x270051;
inline constexpr int kSizeMismatch = 0x270048;
inline constexpr int kMapAllocation = 0x27004F;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kImage[];
extern char const* kStatusMask[];
extern char const* kRadHitMask[];
extern char const* kRadHitBit[];
extern char const* kMaxArea[];
extern char const* kMinArea[];
extern char const* kStreakness[];
extern char const* kStreakThickness[];
extern char const* kStreakRectangle[];
extern char const* kSegmentationThreshold[];
extern char const* kRadhitThreshold[];
extern char const* kInputType[];
extern char const* kLog[];
extern char const* kAncillary[];
extern char const* kNMasks[];
extern char const* kMaskValue[];
extern char const* kMask[];
extern char const* kNeighborType[];
extern char const* kEffectiveThreshold[];
extern char const* kEffectiveRadhitThreshold[];
extern char const* kDetectSmall[];
extern char const* kDetectStreak1[];
extern char const* kDetectStreak2[];

const pixcore::ToolUsage& usage_table();

inline constexpr const char* kImageInput = "image_input";
inline constexpr const char* kSnrInput = "snr_input";

// One group of the image above the segmentation threshold, with the
// detection parameters, the three tests and the run's result counters.
class node : public frametools::GroupNode {
 public:
  // The group counter, raised by the constructor and by every Reset: each
  // group of the image has its own label.
  static int count;

  pixcore::ListElement<int> max_area;
  pixcore::ListElement<double> segmentation_threshold;
  pixcore::ListElement<double> radhit_threshold;
  pixcore::StringCell input_type;
  pixcore::StringCell neighbor_type;
  pixcore::ListElement<int> streak_min_area;
  pixcore::ListElement<double> streakness;
  pixcore::ListElement<double> streak_thickness;
  pixcore::ListElement<double> streak_rectangle;
  pixcore::ListElement<int> detect_small_cell;
  pixcore::ListElement<int> detect_streak1_cell;
  pixcore::ListElement<int> detect_streak2_cell;

  int has_radhit_pixel = 0;
  int is_line = 0;
  int is_streak = 0;
  int detect_small = 1;
  int detect_streak1 = 0;
  int detect_streak2 = 0;
  int n_radhit_pixels = 0;
  int n_radhits = 0;
  int n_streak1_pixels = 0;
  int n_streaks1 = 0;
  int n_streak2_pixels = 0;
  int n_streaks2 = 0;

  // The twelve descriptors in the order of the cells above.
  node(char const** max_area_d, char const** segmentation_d, char const** radhit_d,
       char const** input_type_d, char const** neighbor_type_d, char const** min_area_d,
       char const** streakness_d, char const** thickness_d, char const** rectangle_d,
       char const** small_d, char const** streak1_d, char const** streak2_d);
  void Parse() override;
  // The twelve cells into `list`.
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  // The cells and the result counters that are due into the run's echo.
  void AddParameterToOutputList() override;

  virtual void AddPoint(int x, int y, int id, float flux) { points_.Add(x, y, id, flux); }
  // Empties the group, clears the test flags and raises the counter.
  void Reset() override;

  // The group of the seed (x, y), whose value is at or above `segmentation`
  // and which is not labelled: neighbours join on v >= segmentation
  // ("sides_only") or |v| >= segmentation ("sides_and_corners").
  void BuildNode(pixcore::Image& image, frametools::LabelMap& labels, int x, int y,
                 double segmentation, double radhit);
  // The line test: the group's second moment against n^(3 - s) / 12.
  int IsALine();
  // The streak test: the group's free sides against its thickness bound.
  int IsAStreak(const frametools::LabelMap& labels, int nx, int ny);
  // Counts a group that passed a test and sets the mask's bit at its pixels.
  void WriteRHMask(pixcore::OutputMask& mask);

 private:
  frametools::NeighborType rule_ = frametools::NeighborType::kSidesOnly;
};

// The run's steps.
void Parse_Input(pixcore::FitsInputImage& image, pixcore::OutputMask& mask,
                 pixcore::FitsInputImage& status_mask);
void Read_Input(pixcore::FitsInputImage& image, pixcore::OutputMask& mask,
                pixcore::FitsInputImage& status_mask);
// On entry the multipliers of the clipped sigma, on return the thresholds.
void GetThreshold(const float* pixels, int count, double* segmentation, double* radhit);
void Hitscans(pixcore::FitsInputImage& image, pixcore::OutputMask& mask);
void Output(pixcore::OutputMask& mask, pixcore::FitsInputImage& image,
            pixcore::FitsInputImage& status_mask);

int hitscan_main(int argc, char** argv);

}  // namespace hitscan
