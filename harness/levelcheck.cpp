/*
 * Measures how well background levelling worked, from the frames and tables it leaves behind.
 * Seams are judged by laying frames on a common grid by their header offsets and taking one median
 * difference per overlapping pair. Offsets are joined to the injected ones by frame number and
 * compared after their means are removed. The undo check instead walks three lists in step and
 * compares pixels at the scale of float rounding. Nothing is kept between calls, so each check
 * reads its files afresh.
 */
#include "harness/levelcheck.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>

#include "support/table/tarn.h"
#include "synth/fits_readback.h"
#include "synth/text_files.h"

namespace {

// An image with the grid position of its first pixel: pixel (i, j), counted from 0, lies at grid
// (x + i, y + j).
struct Placed {
  skyweave::synth::FitsImageData image;
  long x = 0, y = 0;
};

std::vector<Placed> read_placed(const std::string& list) {
  std::ifstream in(list);
  if (!in) throw std::runtime_error("cannot open " + list);
  std::vector<Placed> frames;
  for (std::string name; std::getline(in, name);) {
    if (name.empty()) continue;
    Placed p;
    p.image = skyweave::synth::read_fits_image(name);
    // A frame without the keyword is placed at offset 0 on that axis rather than refused.
    p.x = skyweave::synth::keyword_long(p.image.cards, "TWRPOFFX").value_or(0);
    p.y = skyweave::synth::keyword_long(p.image.cards, "TWRPOFFY").value_or(0);
    frames.push_back(std::move(p));
  }
  return frames;
}

// Takes a copy because it sorts. The input must not be empty, since n = 0 would index before the
// start; seam_rms skips empty difference lists for this reason.
double median(std::vector<double> v) {
  const std::size_t n = v.size();
  std::sort(v.begin(), v.end());
  return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The differences of a and b at the GRF pixels both hold finite.
std::vector<double> differences(const Placed& a, const Placed& b) {
  // Both ends are inclusive: frames 100 wide at x = 0 and x = 90 share columns 90 to 99. If the
  // second starts at 99, x0 equals x1 and the pair is dropped as too narrow.
  const long x0 = std::max(a.x, b.x), x1 = std::min(a.x + a.image.nx(), b.x + b.image.nx()) - 1;
  const long y0 = std::max(a.y, b.y), y1 = std::min(a.y + a.image.ny(), b.y + b.image.ny()) - 1;
  std::vector<double> d;
  if (x1 <= x0 || y1 <= y0) return d;
  for (long y = y0; y <= y1; ++y) {
    for (long x = x0; x <= x1; ++x) {
      // Taking off each frame's own offset turns the shared grid position into that frame's index,
      // so va and vb are the same spot on the grid.
      const double va =
          a.image.pixels[static_cast<std::size_t>((y - a.y) * a.image.nx() + x - a.x)];
      const double vb =
          b.image.pixels[static_cast<std::size_t>((y - b.y) * b.image.nx() + x - b.x)];
      if (std::isfinite(va) && std::isfinite(vb)) d.push_back(va - vb);
    }
  }
  return d;
}

// Column `name` of every row, as doubles, keyed by the first column.
std::map<int, double> column_by_id(const std::string& path, const char* id, const char* name) {
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  if (h < 0) throw std::runtime_error("cannot open " + path);
  const int ci = tbl_column(h, id), cv = tbl_column(h, name);
  std::map<int, double> out;
  // The row count is not asked for: the first failed read ends the loop. A column that is not
  // found skips the loop and ends in the same exception as an empty table. A repeated key keeps
  // its last value.
  for (int row = 0; ci >= 0 && cv >= 0; ++row) {
    int key = 0;
    double value = 0.0;
    if (tbl_colval(h, row, ci, TBL_TYPE_INT, &key) != 0) break;
    if (tbl_colval(h, row, cv, TBL_TYPE_DOUBLE, &value) != 0) break;
    out[key] = value;
  }
  // Closed before the empty test, so the handle is released on that throw too.
  tbl_close(h);
  if (out.empty()) throw std::runtime_error("no rows in " + path);
  return out;
}

}  // namespace

double seam_rms(const std::string& regridded_list, int* pairs) {
  const std::vector<Placed> frames = read_placed(regridded_list);
  double sum = 0.0;
  *pairs = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Starting at i + 1 takes each pair once and never a frame with itself.
    for (std::size_t j = i + 1; j < frames.size(); ++j) {
      const std::vector<double> d = differences(frames[i], frames[j]);
      if (d.empty()) continue;
      const double m = median(d);
      // Each pair weighs the same whatever its overlap area, and the sign of a - b drops out.
      // Medians of 0.3 and -0.4 give sqrt(0.25 / 2), about 0.354.
      sum += m * m;
      ++*pairs;
    }
  }
  // Without an overlapping pair the result is 0, the same as for perfect seams, so *pairs is
  // needed to tell them apart.
  return *pairs > 0 ? std::sqrt(sum / *pairs) : 0.0;
}

std::vector<double> offset_errors(const std::string& truth_table, const std::string& offset_table) {
  const std::map<int, double> truth = column_by_id(truth_table, "frame", "offset");
  const std::map<int, double> solved = column_by_id(offset_table, "Image_id", "Offset");
  std::vector<double> errors;
  // The solved frames set the list: an injected frame without a solution is ignored, but a solved
  // one absent from the truth table makes at() throw.
  for (const auto& [id, offset] : solved) errors.push_back(offset - truth.at(id));
  double mean = 0.0;
  for (double e : errors) mean += e / static_cast<double>(errors.size());
  // Errors of 2.1, 1.9 and 2.3 have mean 2.1 and become 0, -0.2 and 0.2, so a shift common to all
  // frames does not count.
  for (double& e : errors) e -= mean;
  return errors;
}

std::vector<OffsetCheck> offset_checks(const std::string& truth_table,
                                       const std::string& offset_table) {
  const std::map<int, double> truth = column_by_id(truth_table, "frame", "offset");
  const std::map<int, double> solved = column_by_id(offset_table, "Image_id", "Offset");
  const std::map<int, double> errors = column_by_id(offset_table, "Image_id", "del_Offset");
  std::vector<OffsetCheck> out;
  double mean_truth = 0.0, mean_solved = 0.0;
  for (const auto& [id, offset] : solved) {
    out.push_back({id, truth.at(id), offset, errors.at(id)});
    // Both means run over the solved frames only, which keeps recovered - injected equal to the
    // value offset_errors gives for that frame, up to rounding.
    mean_truth += truth.at(id) / static_cast<double>(solved.size());
    mean_solved += offset / static_cast<double>(solved.size());
  }
  for (OffsetCheck& c : out) {
    c.injected -= mean_truth;
    c.recovered -= mean_solved;
  }
  return out;
}

double undo_spacings(const std::string& input_list, const std::string& levelled_list,
                     const std::string& restored_list) {
  using skyweave::synth::read_list_file;
  const std::vector<std::string> in = read_list_file(input_list),
                                 lv = read_list_file(levelled_list),
                                 back = read_list_file(restored_list);
  // Frames are matched by position in the lists, so a missing entry would pair different frames.
  if (in.size() != lv.size() || in.size() != back.size()) {
    throw std::runtime_error("the three lists differ in length");
  }
  double worst = 0.0;
  for (std::size_t k = 0; k < in.size(); ++k) {
    const auto x = skyweave::synth::read_fits_image(in[k]);
    const auto l = skyweave::synth::read_fits_image(lv[k]);
    const auto b = skyweave::synth::read_fits_image(back[k]);
    if (b.pixels.size() != l.pixels.size() || x.pixels.size() < l.pixels.size()) {
      throw std::runtime_error("frame sizes differ at " + back[k]);
    }
    for (std::size_t i = 0; i < b.pixels.size(); ++i) {
      // A pixel that is NaN on one side only ends the whole check at once, as no finite spacing
      // can describe it.
      if (std::isnan(x.pixels[i]) != std::isnan(b.pixels[i])) return INFINITY;
      if (std::isnan(x.pixels[i])) continue;
      // The levelled value was itself stored as a float, so adding the offset back cannot recover
      // more than its precision. For an input of 1 levelled to 1000 the unit is the spacing at
      // 1000, about 6.1e-5, not the 1.2e-7 at 1.
      const float m = static_cast<float>(std::max(std::fabs(x.pixels[i]), std::fabs(l.pixels[i])));
      const double spacing = std::nextafter(m, INFINITY) - m;
      worst = std::max(worst, std::fabs(b.pixels[i] - x.pixels[i]) / spacing);
    }
  }
  return worst;
}
