// hitflag's grouping pass: the groups in scan order, each one detection,
// with the totals echoed and printed.
#include <cstdio>
#include <new>

#include "frametools/hitflag/hitflag.h"
#include "pixcore/fits_image.h"
#include "pixcore/masks.h"
#include "pixcore/status.h"
#include "pixcore/table_output.h"

namespace hitflag {

namespace {

using pixcore::object;

void echo_count(char const** descriptor, int value) {
  pixcore::ListElement<int> cell(descriptor);
  cell.set_value(value);
  object::Stat.list.Add(&cell, pixcore::kTypeInt);
}

}  // namespace

int Hitscans(pixcore::InputMask& mask, pixcore::FitsInputImage& image, node& detections,
             pixcore::TableOutputList& complete_table) {
  node complete;
  // Parsed before the scan because have_value decides whether pixels are collected at all.
  complete_table.Parse();
  const bool listing = complete_table.filename->have_value != 0;
  node group(kMinArea, kNeighborType);
  group.Parse();
  const int nx = mask.getX();
  const int ny = mask.getY();
  frametools::LabelMap labels;
  try {
    labels.Assign(nx, ny);
  } catch (const std::bad_alloc&) {
    object::Stat.PrintErrorMessage(1, "memory allocation failed for map in Hitscans",
                                   code::kMapAllocation);
    return 0;
  }
  int count = 0, total = 0;
  for (int y = 0; y < ny; ++y) {
    for (int x = 0; x < nx; ++x) {
      // Row-major index shared by mask, labels and image: with nx = 128, pixel (3, 2) is 2 * 128 +
      // 3 = 259. The image must therefore have the mask's size.
      const size_t i = static_cast<size_t>(y) * nx + x;
      if (mask.Accepted(static_cast<int>(i)) || labels.Taken(i)) continue;
      group.BuildNode(mask, labels, x, y);
      group.CopyDetection(detections, image.fdata);
      ++count;
      total += group.GetNumCurrentPoints();
      // count has just been raised, so the first group's pixels carry detection number 1.
      if (listing) group.RecordCompleteTable(complete, count);
      // Must come last: it empties the points that the calls above read, and raises the label that
      // the next BuildNode gives its pixels.
      group.Reset();
    }
  }
  group.AddParameterToOutputList();
  // The totals go to the output list before any table is written, which lets them appear among the
  // table's keywords.
  echo_count(kDetectedPixels, total);
  echo_count(kDetections, count);
  if (listing) complete.CreateCompleteDetectionTable(complete_table);
  std::printf("%d detections with a total of %d pixels\n", count, total);
  return count;
}

}  // namespace hitflag
