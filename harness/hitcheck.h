// How many injected hits the outlier detector found: for each hit of the
// truth list, the deviation image of its frame at the pixel that holds the
// hit's sky position.
#pragma once

#include <string>

struct HitCount {
  int hits = 0;     // rows of the truth list
  int imaged = 0;   // hits whose position lies on their deviation image
  int found = 0;    // of those, deviation above the limit
  int negated = 0;  // of those, a negative value (a dual outlier)
};

// count_found_hits: reads the truth list (synthsky's hits.tbl) and the list
// of deviation images (entry k belongs to frame k + 1).
// Throws std::runtime_error when a list, table or image cannot be read.
HitCount count_found_hits(const std::string& hits_table, const std::string& deviation_list,
                          double limit);

// Injected hits (or the spike) tested in their frame's mask for a bit.
struct MaskHitCount {
  int hits = 0;     // rows of the table
  int in_mask = 0;  // hits whose pixel lies in their frame's mask
  int with_bit = 0; // of those, the pixel carries the bit
};

// count_hits_in_masks: reads a table with the columns frame (from 1), x and
// y (FITS pixels of the frame: synthsky's hits.tbl or spike.tbl) and the
// list of masks (entry k belongs to frame k + 1), and tests every row's
// pixel for `bit`. Throws std::runtime_error when a file cannot be read.
MaskHitCount count_hits_in_masks(const std::string& table, const std::string& mask_list, int bit);

// The detection of a table (srcid, x, y in FITS pixels: hitflag's
// detection table) nearest to a position, and its distance [px].
struct NearestDetection {
  int srcid = 0;  // 0 when the table has no row
  double x = 0.0, y = 0.0;
  double distance = 0.0;
};

// nearest_detection: reads the detection table and the first row's x and y
// of a table (synthsky's spike.tbl). Throws std::runtime_error when a table
// cannot be read or the position table has no row.
NearestDetection nearest_detection(const std::string& detections, const std::string& position);

// largest_hit_residual: the largest (mosaic - median of the mosaic) /
// uncertainty over the hits' sky positions that lie on the mosaic, in units
// of the mosaic uncertainty there; *on_mosaic counts those hits.
// Throws std::runtime_error when the table or an image cannot be read.
double largest_hit_residual(const std::string& hits_table, const std::string& mosaic,
                            const std::string& uncertainty, int* on_mosaic);
