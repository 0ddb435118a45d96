// The walks: from a source's pixel along its row and its column to the
// first pixel whose uncertainty exceeds its value; the nearer stop gives
// the half-width, and the ratio limit bounds the two widths.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

#include "pixcore/fits_image.h"
#include "pixcore/float_input_image.h"
#include "pixcore/list_element.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"
#include "pointsource/reachfind/reachfind.h"

namespace reachfind {

using pixcore::object;

namespace {

// The half-width along one line of n pixels through position p, pixel k
// at index base + k * stride: the distance to the nearer stop, -1 when
// neither walk stops. The forward walk starts at p itself, the backward
// walk at p - 1.
int half_width(const StopMap& map, long base, long stride, int n, int p) {
  int forward = p;
  while (forward < n && !map.stops(base + forward * stride)) ++forward;
  int backward = p - 1;
  while (backward >= 0 && !map.stops(base + backward * stride)) --backward;
  const int right = forward < n ? forward - p : -1;
  const int left = backward >= 0 ? p - backward : -1;
  if (right >= 0 && left >= 0) return right < left ? right : left;
  return right >= 0 ? right : left;
}

// The source's pixel of FITS position (x, y), truncated toward zero; false
// off the image.
bool source_pixel(double x, double y, int nx, int ny, int* ix, int* iy) {
  const double px = x - 0.5, py = y - 0.5;
  if (!(px > -1.0 && py > -1.0 && px < nx && py < ny)) return false;  // NaN too
  *ix = static_cast<int>(px);
  *iy = static_cast<int>(py);
  return true;
}

}  // namespace

StopMap::StopMap(const float* value, const float* sigma, int nx, int ny)
    : stop_(static_cast<size_t>(nx) * static_cast<size_t>(ny)), nx_(nx), ny_(ny) {
  // NOT (sigma > v) continues: a NaN uncertainty never stops a walk.
  for (size_t i = 0; i < stop_.size(); ++i) stop_[i] = !std::isnan(value[i]) && sigma[i] > value[i];
}

void FitSize(const StopMap& map, int ix, int iy, double ratio, int* fit_x, int* fit_y) {
  *fit_x = *fit_y = 0;
  if (ix < 0 || iy < 0 || ix >= map.nx() || iy >= map.ny()) return;
  const int hx = half_width(map, static_cast<long>(iy) * map.nx(), 1, map.nx(), ix);
  const int hy = half_width(map, ix, map.nx(), map.ny(), iy);
  if (hx < 0 && hy < 0) return;
  *fit_x = 2 * (hx >= 0 ? hx : hy) + 1;
  *fit_y = 2 * (hy >= 0 ? hy : hx) + 1;
  if (hx < 0 || hy < 0) return;
  const double q = static_cast<double>(*fit_x) / *fit_y;
  if (q > ratio) {
    *fit_x = static_cast<int>(ratio * *fit_y);
  } else if (q < 1.0 / ratio) {
    *fit_y = static_cast<int>(ratio * *fit_x);
  }
}

void WalkAll(const StopMap& map, const std::vector<SourcePixel>& pixels, double ratio,
             std::vector<int>& fit_x, std::vector<int>& fit_y) {
  std::vector<int> order(pixels.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&pixels](int a, int b) {
    const SourcePixel &p = pixels[static_cast<size_t>(a)], &q = pixels[static_cast<size_t>(b)];
    return p.iy != q.iy ? p.iy < q.iy : p.ix < q.ix;
  });
  for (const int k : order) {
    const SourcePixel& p = pixels[static_cast<size_t>(k)];
    FitSize(map, p.ix, p.iy, ratio, &fit_x[static_cast<size_t>(k)], &fit_y[static_cast<size_t>(k)]);
  }
}

void Compute_Results(pixcore::FloatInputImage& image, pixcore::TableInputList& table,
                     pixcore::FitsInputImage& sigma, const PositionColumns& columns,
                     std::vector<int>& fit_x, std::vector<int>& fit_y) {
  object owner;
  pixcore::ListElement<double> ratio(kMaxRatio);
  ratio.Parse(&owner);
  if (!ratio.have_value) ratio.set_value(kDefaultMaxRatio);
  object::Stat.list.Add(&ratio, pixcore::kTypeDouble);
  const int nx = image.getX(), ny = image.getY();
  std::vector<SourcePixel> pixels(fit_x.size(), SourcePixel{-1, -1});
  for (int row = 0; row < static_cast<int>(fit_x.size()); ++row) {
    const double x = table.fget(columns.x, row), y = table.fget(columns.y, row);
    SourcePixel& p = pixels[static_cast<size_t>(row)];
    if (!source_pixel(x, y, nx, ny, &p.ix, &p.iy)) {
      p = SourcePixel{-1, -1};
      char text[160];
      std::snprintf(text, sizeof text, "source of row %d lies off the image at", row + 1);
      char where[96];
      std::snprintf(where, sizeof where, "%f %f, FitX = FitY = 0", x, y);
      object::Stat.PrintMessage(text, where);
    }
  }
  WalkAll(StopMap(image.fdata, sigma.fdata, nx, ny), pixels, ratio.value, fit_x, fit_y);
}

}  // namespace reachfind
