// The segmentation of the image: thresholds, the groups in scan order and
// each group's tests and mask bits.
#include <cmath>
#include <cstring>
#include <new>

#include "frametools/hitscan/hitscan.h"
#include "pixcore/fits_image.h"
#include "pixcore/masks.h"
#include "pixcore/status.h"

namespace hitscan {

namespace {

using pixcore::object;

}  // namespace

// Sets the thresholds, walks the image row by row and grows one group from each free pixel that
// reaches the segmentation threshold. One node serves every group, so its tests run before
// WriteRHMask and Reset ends each turn; the label map keeps a pixel from starting a second group.
void Hitscans(pixcore::FitsInputImage& image, pixcore::OutputMask& mask) {
  node group(kMaxArea, kSegmentationThreshold, kRadhitThreshold, kInputType, kNeighborType,
             kMinArea, kStreakness, kStreakThickness, kStreakRectangle, kDetectSmall,
             kDetectStreak1, kDetectStreak2);
  group.Parse();
  double segmentation = group.segmentation_threshold.value;
  double radhit = group.radhit_threshold.value;
  const int nx = image.getX();
  const int ny = image.getY();
  if (std::strcmp(group.input_type.value, kImageInput) == 0) {
    // Both doubles go in as sigma factors and come back as pixel thresholds.
    GetThreshold(image.fdata, nx * ny, &segmentation, &radhit);
    pixcore::ListElement<double> effective(kEffectiveThreshold);
    pixcore::ListElement<double> effective_radhit(kEffectiveRadhitThreshold);
    effective.set_value(segmentation);
    effective_radhit.set_value(radhit);
    object::Stat.list.Add(&effective, pixcore::kTypeDouble);
    object::Stat.list.Add(&effective_radhit, pixcore::kTypeDouble);
  }
  // GetThreshold leaves NaN when no pixel is finite; then no group is sought, but the parameters
  // are still listed.
  if (!std::isnan(segmentation)) {
    frametools::LabelMap labels;
    try {
      labels.Assign(nx, ny);
    } catch (const std::bad_alloc&) {
      object::Stat.PrintErrorMessage(1, "memory allocation failed for map in Hitscans",
                                     code::kMapAllocation);
      return;
    }
    const float* v = image.fdata;
    for (int y = 0; y < ny; ++y) {
      for (int x = 0; x < nx; ++x) {
        const size_t i = static_cast<size_t>(y) * nx + x;
        // The negated comparison also skips NaN pixels, which v[i] < segmentation would let
        // through.
        if (!(v[i] >= segmentation) || labels.Taken(i)) continue;
        group.BuildNode(image, labels, x, y, segmentation, radhit);
        if (group.detect_streak1) group.IsALine();
        if (group.detect_streak2) group.IsAStreak(labels, nx, ny);
        group.WriteRHMask(mask);
        group.Reset();
      }
    }
  }
  group.AddParameterToOutputList();
}

}  // namespace hitscan
