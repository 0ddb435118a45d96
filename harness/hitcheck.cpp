/*
 * Checks what became of known positions by reading them from tables and looking at the images of a
 * run. Tables are read through a shared row reader that takes either sky or pixel coordinates, and
 * a row's frame number picks the line of an image list that belongs to it. Sky positions are
 * looked up through the image probe, pixel positions index a mask directly, and one search
 * measures distances to detections instead. Rows that miss their image are passed over but still
 * counted as hits where a count is returned.
 */
#include "harness/hitcheck.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "harness/image_probe.h"
#include "support/table/tarn.h"

namespace {

// One coordinate pair is filled by a read and the other stays 0, so use the pair that was asked
// for.
struct Hit {
  int frame = 0;  // from 1
  double ra = 0.0, dec = 0.0;
  double x = 0.0, y = 0.0;  // FITS pixels of the frame (read when asked)
};

// The rows' frame, ra and dec, or with `pixels` their frame, x and y.
std::vector<Hit> read_hits(const std::string& path, bool pixels = false) {
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  if (h < 0) throw std::runtime_error("cannot read " + path);
  int rows = 0;
  tbl_numcheck(h, &rows);
  const int cf = tbl_column(h, "frame");
  const int cr = tbl_column(h, pixels ? "x" : "ra"), cd = tbl_column(h, pixels ? "y" : "dec");
  std::vector<Hit> hits;
  for (int r = 0; r < rows; ++r) {
    Hit hit;
    // The same two reads serve both forms by pointing at the pair to fill.
    double* first = pixels ? &hit.x : &hit.ra;
    double* second = pixels ? &hit.y : &hit.dec;
    if (tbl_colval(h, r, cf, 2, &hit.frame) != 0 || tbl_colval(h, r, cr, 1, first) != 0 ||
        tbl_colval(h, r, cd, 1, second) != 0) {
      // The table handle has no owner that would release it, so it is closed before the throw.
      tbl_close(h);
      throw std::runtime_error("cannot read row " + std::to_string(r + 1) + " of " + path);
    }
    hits.push_back(hit);
  }
  tbl_close(h);
  return hits;
}

std::vector<std::string> read_names(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> names;
  // Empty lines are kept, because line n must remain the image of frame n.
  for (std::string line; std::getline(in, line);) names.push_back(line);
  return names;
}

}  // namespace

HitCount count_found_hits(const std::string& hits_table, const std::string& deviation_list,
                          double limit) {
  const std::vector<Hit> hits = read_hits(hits_table);
  const std::vector<std::string> images = read_names(deviation_list);
  HitCount count;
  for (const Hit& h : hits) {
    ++count.hits;
    // A frame number outside the list counts as a hit but not as imaged.
    if (h.frame < 1 || h.frame > static_cast<int>(images.size())) continue;
    bool on_image = false;
    const double d =
        image_value_at(images[static_cast<std::size_t>(h.frame - 1)], h.ra, h.dec, &on_image);
    if (!on_image) continue;
    ++count.imaged;
    // A blank pixel fails both comparisons, so it is imaged but neither found nor negated.
    if (d > limit) ++count.found;
    if (d < 0) ++count.negated;
  }
  return count;
}

MaskHitCount count_hits_in_masks(const std::string& table, const std::string& mask_list, int bit) {
  const std::vector<Hit> hits = read_hits(table, true);
  const std::vector<std::string> masks = read_names(mask_list);
  MaskHitCount count;
  for (const Hit& h : hits) {
    ++count.hits;
    if (h.frame < 1 || h.frame > static_cast<int>(masks.size())) continue;
    long nx = 0, ny = 0;
    const std::vector<float> mask =
        image_pixels(masks[static_cast<std::size_t>(h.frame - 1)], &nx, &ny);
    // FITS pixel centres are whole numbers from 1, so x = 1.4 becomes index 0, while x = 0.4
    // becomes -1 and is off the mask.
    const long ix = std::lround(h.x) - 1, iy = std::lround(h.y) - 1;
    if (ix < 0 || iy < 0 || ix >= nx || iy >= ny) continue;
    ++count.in_mask;
    const long value = std::lround(mask[static_cast<std::size_t>(iy * nx + ix)]);
    // Bit 0 is the lowest: a mask value of 20 shifted by 2 is 5, which is odd, so bit 2 is set.
    if ((value >> bit) & 1) ++count.with_bit;
  }
  return count;
}

NearestDetection nearest_detection(const std::string& detections, const std::string& position) {
  const std::vector<Hit> at = read_hits(position, true);
  if (at.empty()) throw std::runtime_error("no position in " + position);
  TblFileInfo* info = nullptr;
  const int h = tbl_open(detections.c_str(), &info);
  if (h < 0) throw std::runtime_error("cannot read " + detections);
  int rows = 0;
  tbl_numcheck(h, &rows);
  const int cs = tbl_column(h, "srcid"), cx = tbl_column(h, "x"), cy = tbl_column(h, "y");
  NearestDetection best;
  for (int r = 0; r < rows; ++r) {
    int id = 0;
    double x = 0.0, y = 0.0;
    if (tbl_colval(h, r, cs, 2, &id) != 0 || tbl_colval(h, r, cx, 1, &x) != 0 ||
        tbl_colval(h, r, cy, 1, &y) != 0) {
      tbl_close(h);
      throw std::runtime_error("cannot read row " + std::to_string(r + 1) + " of " + detections);
    }
    const double d = std::hypot(x - at[0].x, y - at[0].y);
    // An id of 0 means nothing chosen yet, so the search relies on detections having other ids. On
    // equal distances the earlier row stays, and an empty table returns the default result.
    if (best.srcid == 0 || d < best.distance) best = NearestDetection{id, x, y, d};
  }
  tbl_close(h);
  return best;
}

double largest_hit_residual(const std::string& hits_table, const std::string& mosaic,
                            const std::string& uncertainty, int* on_mosaic) {
  // The median of the whole mosaic stands for the background of every hit.
  const double level = image_median(mosaic);
  // Stays at minus infinity when no hit can be measured; the count in *on_mosaic tells the caller
  // so.
  double largest = -HUGE_VAL;
  *on_mosaic = 0;
  for (const Hit& h : read_hits(hits_table)) {
    bool on_image = false, on_unc = false;
    const double v = image_value_at(mosaic, h.ra, h.dec, &on_image);
    const double u = image_value_at(uncertainty, h.ra, h.dec, &on_unc);
    // Written as a negation so that a NaN uncertainty is refused along with zero and negative
    // ones.
    if (!on_image || !on_unc || !(u > 0.0) || std::isnan(v)) continue;
    ++*on_mosaic;
    // A value of 7 over a level of 5 with uncertainty 0.5 gives 4; the sign is kept, so dark
    // residuals never win over bright ones.
    largest = std::max(largest, (v - level) / u);
  }
  return largest;
}
