// Copying one frame's useful pixels into a slot of the fitting engine: the
// pixel list shared by the chain's fitting areas, the per-source maps into
// it, and the per-frame flux estimates the starting fluxes come from.
#include <cmath>
#include <cstdio>
#include <new>

#include "pixcore/masks.h"
#include "pixcore/status.h"
#include "starfit/border.h"
#include "starfit/common/prf_table.h"
#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"

namespace starfit {

namespace {

// The first area pixel: FitX x FitY pixels centred on (px, py), one more to
// the left or below for an even size. The floor, as the model images place
// the area: an odd size left of column 0 starts exactly size / 2 before it.
int area_origin(int p, int size) { return static_cast<int>(std::floor(p + 0.5 - size / 2.0)); }

// The PRF sample at the centre of the source's pixel in this frame, or 0
// when that index falls outside the PRF (no estimate then).
double centre_sample(PointSource& s, int slot) {
  PRF_ARRAY& prf = *PointSource::PRF_Array;
  const TwoDPoint& f = s.LocalPS[slot];
  const double* samples = prf.getArray(f.x, f.y);
  if (!samples) {
    pixcore::object::Stat.PrintErrorMessage(&s, "could not find a PRF", source_code::kNoPrf);
    return 0.0;
  }
  const int sx = prf.getX(), sy = prf.getY();
  const int col = static_cast<int>(sx / 2.0 - prf.getRESCALE_X() * (f.x - s.Array_border->cx[slot]));
  const int row = static_cast<int>(sy / 2.0 - prf.getRESCALE_Y() * (f.y - s.Array_border->cy[slot]));
  if (col < 0 || col >= sx || row < 0 || row >= sy) return 0.0;
  return samples[static_cast<size_t>(row) * sx + col];
}

}  // namespace

bool Fitting::Listed(int index) const {
  return stamp_of_[static_cast<size_t>(index)] == stamp_;
}

void Fitting::ListPixel(int index) {
  if (Listed(index)) return;
  stamp_of_[static_cast<size_t>(index)] = stamp_;
  position_of_[static_cast<size_t>(index)] = static_cast<int>(indices_.size());
  indices_.push_back(index);
}

void Fitting::ListArea(PointSource& s, const FrameView& frame, int slot) {
  const int px = pixel_of(s.LocalPS[slot].x), py = pixel_of(s.LocalPS[slot].y);
  const int ox = area_origin(px, s.FitX), oy = area_origin(py, s.FitY);
  const double sample = centre_sample(s, slot);
  double estimate = 0.0, maximum = 0.0;
  bool raised = false;
  for (int y = oy; y < oy + s.FitY; ++y) {
    for (int x = ox; x < ox + s.FitX; ++x) {
      if (x < 0 || x >= frame.nx || y < 0 || y >= frame.ny) continue;
      const int index = y * frame.nx + x;
      if (!(frame.sigma[index] > 0.0f)) continue;
      const double value = frame.image[index];
      if (x == px && y == py && value > 0.0 && sample > 0.0) {
        estimate = value / sample;
        ++s.estimate_count;
      }
      if (value > maximum) {
        maximum = value;
        if (!raised) ++s.positive_count;
        raised = true;
      }
      ListPixel(index);
    }
  }
  s.flux += estimate;
  s.sum_of_maxima += maximum;
}

void Fitting::MapArea(PointSource& s, const FrameView& frame, int slot) const {
  const int px = pixel_of(s.LocalPS[slot].x), py = pixel_of(s.LocalPS[slot].y);
  const int ox = area_origin(px, s.FitX), oy = area_origin(py, s.FitY);
  int* map = s.Map(slot);
  for (int y = oy; y < oy + s.FitY; ++y) {
    for (int x = ox; x < ox + s.FitX; ++x) {
      const bool inside = x >= 0 && x < frame.nx && y >= 0 && y < frame.ny;
      const int index = y * frame.nx + x;
      *map++ = inside && Listed(index) ? position_of_[static_cast<size_t>(index)] : -1;
    }
  }
}

void Fitting::PrepareList(const PointSource* head, const FrameView& frame) {
  size_t room = 0;
  for (const PointSource* s = head; s; s = s->next) room += static_cast<size_t>(s->AreaSize());
  const size_t pixels = static_cast<size_t>(frame.nx) * static_cast<size_t>(frame.ny);
  try {
    indices_.clear();
    indices_.reserve(room);
    // Never cleared: a new stamp per frame makes every older entry stale.
    if (stamp_of_.size() < pixels) {
      stamp_of_.resize(pixels, 0);
      position_of_.resize(pixels, 0);
    }
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "allocate failed for Indices", fitting_code::kMemory);
  }
  ++stamp_;
}

int Fitting::CopyData(const FrameView& frame, PointSource* head, int r) {
  if (r == 0) dof = 0;
  PrepareList(head, frame);
  for (PointSource* s = head; s; s = s->next) ListArea(*s, frame, r);
  const int n = static_cast<int>(indices_.size());
  if (n > 0) {
    for (PointSource* s = head; s; s = s->next) MapArea(*s, frame, r);
    Allocate(r, n);
    Slot& slot = slots[r];
    for (int k = 0; k < n; ++k) {
      const double sigma = frame.sigma[indices_[k]];
      slot.d[k] = frame.image[indices_[k]];
      slot.var[k] = sigma * sigma;
    }
  }
  dof += n;
  return n;
}

int Fitting::CopyData(pixcore::FitsInputImage& image, pixcore::SigmaMask& sigma, PointSource* head,
                      int r) {
  const FrameView frame{image.fdata, sigma.fdata, static_cast<int>(image.getX()),
                        static_cast<int>(image.getY())};
  const int n = CopyData(frame, head, r);
  if (Stat.debug) {
    std::printf("%s: image %s with sigma %s has %d useful pixels\n", "STARFIT",
                image.filename->value, sigma.filename->value, n);
  }
  return n;
}

}  // namespace starfit
