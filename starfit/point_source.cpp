/*
 * Sets up and tears down fitted sources: the fitting-area size, the per-slot arrays and the chain
 * links. The size comes first and is cut to the PRF's extent, so the PRF table must be set before
 * an Initialize call that takes coordinates. The arrays follow, because their lengths are products
 * of that size. Copies share one reference-counted border, and DeAllocate gives up the share.
 */
#include "starfit/point_source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "pixcore/status.h"
#include "starfit/common/prf_table.h"
#include "starfit/run_state.h"
#include "starfit/twoplane_transformation.h"

namespace starfit {

using namespace source_code;

PRF_ARRAY* PointSource::PRF_Array = nullptr;
TwoPlane_Transformation* PointSource::MyTwoPlaneTransform = nullptr;

namespace {

// n zeroed values into `v`; a failed allocation ends the run.
template <class T>
void allocate(std::vector<T>& v, size_t n, const char* message, int code) {
  try {
    // Assigning also zeroes a vector that already has this size, so a repeated Allocate clears the
    // images.
    v.assign(n, T{});
  } catch (const std::bad_alloc&) {
    pixcore::object::Stat.PrintErrorMessage(nullptr, message, code);
  }
}

// A fit size from GRF pixels: truncated, made odd, at least 3.
int frame_size(double grf_size, double frame_per_grf) {
  int size = static_cast<int>(grf_size * frame_per_grf);
  if (size % 2 == 0) ++size;
  return std::max(size, 3);
}

// Shared by all sources, so the reduction is printed once and not for each source. It is set only
// when the message is really printed.
bool clamp_reported = false;

}  // namespace

PointSource::PointSource() {
  if (MAX_N_Images == 0) Stat.PrintErrorMessage(this, "MAX_N_Images is equal to 0", kSetUp);
}

PointSource::PointSource(const PointSource& s) : object() {
  if (MAX_N_Images == 0) Stat.PrintErrorMessage(this, "MAX_N_Images is equal to 0", kSetUp);
  CopyFrom(s, false);
}

PointSource::~PointSource() { DeAllocate(); }

void PointSource::Initialize(const PointSource& s) {
  // The arrays of this source go first, so s must be another object.
  DeAllocate();
  CopyFrom(s, true);
}

// The copy also carries the frame positions, so that they belong to the
// copied GRF position even before SetLocalPositions recomputes them.
void PointSource::CopyFrom(const PointSource& s, bool statistics) {
  FitX = s.FitX;
  FitY = s.FitY;
  // The border is adopted before Allocate, which would otherwise create a new one for this source.
  ShareBorder(s.Array_border);
  position = s.position;
  previous_position = s.previous_position;
  // Both fluxes take the current value, so undoing a flux change right after the copy changes
  // nothing.
  flux = previous_flux = s.flux;
  ps_chi2 = s.ps_chi2;
  detection_id = s.detection_id;
  tile = s.tile;
  deblend = s.deblend;
  excluded_frames = statistics ? s.excluded_frames : 0;
  estimate_count = statistics ? s.estimate_count : 0;
  positive_count = statistics ? s.positive_count : 0;
  sum_of_maxima = statistics ? s.sum_of_maxima : 0.0;
  Allocate();
  const size_t area = static_cast<size_t>(AreaSize());
  // Only the selected slots are copied, and s must already have its maps allocated.
  std::copy_n(s.PS2FitMap.begin(), area * N_Images, PS2FitMap.begin());
  if (!s.LocalPS.empty()) std::copy_n(s.LocalPS.begin(), N_Images, LocalPS.begin());
}

void PointSource::ShareBorder(border* b) {
  // A border already held is not released here. Callers come with none, either freshly constructed
  // or after DeAllocate.
  if (Array_border == b) return;
  Array_border = b;
  if (b) ++b->references;
}

void PointSource::Initialize(double x, double y, double fx, double fy) {
  position = previous_position = TwoDPoint(x, y);
  if (FIT_X > 0) {
    FitX = FIT_X;
  } else {
    const double ratio = std::fabs(MyTwoPlaneTransform->PixelRatioX());
    if (ratio == 0.0) Stat.PrintErrorMessage(this, "PixelRatioX is equal to 0", kZeroRatio);
    // With fx = 10 and a ratio of 0.5 the product is 20, which becomes 21.
    FitX = frame_size(fx, 1.0 / ratio);
  }
  if (FIT_Y > 0) {
    FitY = FIT_Y;
  } else {
    const double ratio = std::fabs(MyTwoPlaneTransform->PixelRatioY());
    if (ratio == 0.0) Stat.PrintErrorMessage(this, "PixelRatioX is equal to 0", kZeroRatio);
    FitY = frame_size(fy, 1.0 / ratio);
  }
  ClampToPrf();
}

void PointSource::Initialize(double x, double y) {
  position = previous_position = TwoDPoint(x, y);
  FitX = FIT_X;
  FitY = FIT_Y;
  ClampToPrf();
}

// The fitting area must stay MIN_LEEWAY inside the PRF's extent in frame
// pixels, so that every move inside the allowed region keeps it covered.
void PointSource::ClampToPrf() {
  const double limit_x = (PRF_Array->getX() - 2.0) / PRF_Array->getRESCALE_X();
  const double limit_y = (PRF_Array->getY() - 2.0) / PRF_Array->getRESCALE_Y();
  const int fit_x = FitX, fit_y = FitY;
  // With 101 samples and a rescale of 4 the limit is 99 / 4 = 24.75. A size of 25 leaves less than
  // one pixel and becomes int(23.75) = 23, while a size of 23 leaves 1.75 and stays.
  if (limit_x - FitX < MIN_LEEWAY_X) FitX = static_cast<int>(limit_x - MIN_LEEWAY_X);
  if (limit_y - FitY < MIN_LEEWAY_Y) FitY = static_cast<int>(limit_y - MIN_LEEWAY_Y);
  if ((FitX != fit_x || FitY != fit_y) && !clamp_reported && Stat.verbose) {
    clamp_reported = true;
    std::printf("STARFIT: fitting area %d x %d reduced to %d x %d to lie within the PRF\n", fit_x,
                fit_y, FitX, FitY);
  }
}

void PointSource::LimitedAllocate() {
  if (MAX_N_Images == 0) Stat.PrintErrorMessage(this, "MAX_N_Images is equal to 0", kSetUp);
  if (FitX <= 0 || FitY <= 0) Stat.PrintErrorMessage(this, "fitX or fitY is equal to 0", kSetUp);
  const size_t slots = static_cast<size_t>(MAX_N_Images);
  // Existing maps, border and positions are kept, so what placement stored survives a later
  // Allocate. A change of FitX or FitY therefore needs DeAllocate first, or the map would keep its
  // old length.
  if (PS2FitMap.empty()) {
    allocate(PS2FitMap, slots * AreaSize(), "allocation failed for PS2FitMap", kMemory);
  }
  if (!Array_border) {
    Array_border = new (std::nothrow) border();
    if (!Array_border) Stat.PrintErrorMessage(this, "allocation failed for Array_border", kMemory);
  }
  if (LocalPS.empty()) {
    allocate(LocalPS, slots, "allocation failed for LocalPS", kMemory);
    allocate(trial_, slots, "allocation failed for LocalPS", kMemory);
  }
}

void PointSource::Allocate() {
  if (N_Images == 0) Stat.PrintErrorMessage(this, "N_Images is equal to 0", kSetUp);
  if (FitX <= 0 || FitY <= 0) Stat.PrintErrorMessage(this, "fitX or fitY is equal to 0", kSetUp);
  const size_t n = static_cast<size_t>(N_Images) * AreaSize();
  allocate(PSImage, n, "allocation failed for PSImage", kMemory);
  allocate(backupPSImage, n, "allocation failed for backupPSImage", kMemory);
  // Without PRF variances these vectors stay empty, and the image methods test that emptiness to
  // skip the variance work.
  if (PRF_Array && PRF_Array->HaveVariance()) {
    allocate(PRFSigma, n, "allocation failed for PRFSigma", kMemory);
    allocate(backupPRFSigma, n, "allocation failed for backupPRFSigma", kMemory);
  }
  LimitedAllocate();
}

void PointSource::DeAllocate() {
  for (auto* v : {&PSImage, &backupPSImage, &PRFSigma, &backupPRFSigma, &PSImageXDerivative,
                  &PSImageYDerivative}) {
    // Swapping with an empty temporary frees the memory, which clear() would not do.
    std::vector<double>().swap(*v);
  }
  std::vector<int>().swap(PS2FitMap);
  std::vector<TwoDPoint>().swap(LocalPS);
  std::vector<TwoDPoint>().swap(trial_);
  // The last source holding the border deletes it.
  if (Array_border && --Array_border->references == 0) delete Array_border;
  Array_border = nullptr;
}

void PointSource::AllocateAll() {
  for (PointSource* s = this; s; s = s->next) s->Allocate();
}

void PointSource::LimitedAllocateAll() {
  for (PointSource* s = this; s; s = s->next) s->LimitedAllocate();
}

void PointSource::DeleteTheTrail() {
  // The successor is read before each delete, since the destructor frees only its own source and
  // never follows next.
  PointSource* s = next;
  next = nullptr;
  while (s) {
    PointSource* after = s->next;
    delete s;
    s = after;
  }
}

void PointSource::DeleteAll() {
  DeleteTheTrail();
  // The source must come from new and be the head of its chain, and nothing may use it after this
  // call.
  delete this;
}

int PointSource::ChainLength() const {
  int n = 0;
  for (const PointSource* s = this; s; s = s->next) ++n;
  return n;
}

}  // namespace starfit
