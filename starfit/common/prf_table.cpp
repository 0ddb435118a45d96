/*
 * Holds the PRF samples, their variances and their detector regions, and answers which PRF applies
 * at a position. Loading runs in order: Parse reads the factors, CreateArray makes room for each
 * PRF, AddPRF fills PRF 0 first because it fixes the common size, AddSigmaPRF and AddBox add
 * variances and regions, and Normalize scales the samples. Lookups go through Find; noise figures
 * are worked out when first asked for and then kept. Bad input and lack of memory are reported
 * through Stat, and the method then returns with its remaining steps undone.
 */
#include "starfit/common/prf_table.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "pixcore/fits_image.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"

namespace starfit {

using pixcore::object;

PRF_ARRAY::PRF_ARRAY(char const** resample_x, char const** resample_y, char const** radius,
                     short level)
    : object(level),
      resample_x_cell(resample_x),
      resample_y_cell(resample_y),
      radius_cell(radius) {}

PRF_ARRAY::~PRF_ARRAY() {
  // count_ starts at 1 before CreateArray has run, so the null test, not the count, tells whether
  // there are chain heads to empty.
  if (boxes == nullptr) return;
  for (int k = 0; k < count_; ++k) boxes[k].remove();
}

// Both exceptions a growing vector can raise, bad_alloc and length_error for an impossible size,
// end in the same report; anything else `fill` throws passes through to the caller.
bool PRF_ARRAY::Allocate(const char* message, const std::function<void()>& fill) {
  try {
    fill();
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  Stat.PrintErrorMessage(this, message, prf_code::kMemory);
  return false;
}

void PRF_ARRAY::Parse() {
  ParseResampleFactors();
  radius_cell.Parse(this);
}

void PRF_ARRAY::ParseResampleFactors() {
  for (pixcore::ListElement<int>* cell : {&resample_x_cell, &resample_y_cell}) {
    cell->Parse(this);
    if (!cell->have_value) {
      Stat.PrintErrorMessage(this, (std::string(cell->label) + " is not given").c_str(),
                             prf_code::kFactorMissing);
      return;
    }
    // Factors are divisors and moduli of the sample geometry.
    if (cell->value < 1) {
      Stat.PrintErrorMessage(this, (std::string(cell->label) + " should be positive").c_str(),
                             prf_code::kFactorNotPositive);
      return;
    }
    // They are also the steps of the sample walks; a step beyond any PRF
    // image's size would carry a walk past the int range.
    if (cell->value > kMaxResampleFactor) {
      const std::string message =
          std::string(cell->label) + " should be at most " + std::to_string(kMaxResampleFactor);
      Stat.PrintErrorMessage(this, message.c_str(), prf_code::kFactorNotPositive);
      return;
    }
  }
  // Reached only when both factors passed, so the working copies change together. After a reported
  // error they keep their earlier values, 1 at first, and stay usable as divisors and steps.
  rx_ = resample_x_cell.value;
  rx_inverse_ = 1.0 / rx_;
  ry_ = resample_y_cell.value;
  ry_inverse_ = 1.0 / ry_;
}

void PRF_ARRAY::AddParameterToOutputList(pixcore::OutputList* list) {
  if (list == nullptr) return;
  list->Add(&resample_x_cell, pixcore::kTypeInt);
  list->Add(&resample_y_cell, pixcore::kTypeInt);
  list->Add(&radius_cell, pixcore::kTypeDouble);
}

void PRF_ARRAY::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

void PRF_ARRAY::setPRFSize(int nx, int ny) {
  sx_ = nx;
  sy_ = ny;
}

void PRF_ARRAY::CreateArray(int n) {
  if (boxes != nullptr) {
    // Must come before count_ changes: the old array has as many heads as the old count.
    for (int k = 0; k < count_; ++k) boxes[k].remove();
  }
  count_ = n > 0 ? n : 0;
  created_ = true;
  if (!Allocate("allocate failed for PRF_Array.Array", [&] { arrays.assign(count_, {}); })) return;
  if (!Allocate("allocate failed for PRF_Array.Boxes",
                [&] { boxes = std::make_unique<pixcore::box[]>(static_cast<size_t>(count_)); })) {
    return;
  }
  if (!Allocate("allocate failed for NoisePixels", [&] { noise_pixels.assign(count_, -1.0); }))
    return;
  if (!Allocate("allocate failed for NoiseBoxX", [&] { noise_box_x.assign(count_, -1); })) return;
  Allocate("allocate failed for NoiseBoxY", [&] { noise_box_y.assign(count_, -1); });
}

void PRF_ARRAY::CreateSigmaArray(int n) {
  have_variance_ = 1;
  if (n != count_) {
    Stat.PrintErrorMessage(this,
                           "number of PRF variance should be equal to the number of PRF images",
                           prf_code::kVarianceCount);
    return;
  }
  Allocate("allocate failed for PRF_Array.SigmaArray", [&] { sigma_arrays.assign(count_, {}); });
}

void PRF_ARRAY::AddPRF(pixcore::FitsInputImage& image, int k) {
  assert(k >= 0 && k < count_ && image.fdata != nullptr);
  const int nx = image.getX();
  const int ny = image.getY();
  if (k == 0) {
    setPRFSize(nx, ny);
  } else if (nx != sx_ || ny != sy_) {
    Stat.PrintErrorMessage(this, "input PRF's of different sizes are not supported yet",
                           prf_code::kSizeMismatch);
    return;
  }
  // Widened before multiplying, since the product of two int sizes can exceed the int range.
  const size_t n = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  if (!Allocate("allocate failed for PRF_Array.Array", [&] { arrays[k].resize(n); })) return;
  bool usable = false;
  for (size_t i = 0; i < n; ++i) {
    arrays[k][i] = image.fdata[i];
    // One finite positive sample is enough. The comparison alone would reject NaN but let +Inf
    // through, hence isfinite.
    usable = usable || (std::isfinite(arrays[k][i]) && arrays[k][i] > 0.0);
  }
  // A PRF of no finite positive sample (all NaN, Inf, 0 or negative) gives
  // no model to fit: every source would fail.
  if (!usable) {
    Stat.PrintErrorMessage(this, "input PRF has no finite positive sample",
                           image.filename ? image.filename->value : "", prf_code::kBadImage);
  }
}

// Needs CreateSigmaArray and the PRF size set by AddPRF beforehand, because the variance array
// takes the PRF's size and not the image's.
void PRF_ARRAY::AddSigmaPRF(pixcore::FitsInputImage& image, int k) {
  assert(k >= 0 && k < count_ && have_variance_ && image.fdata != nullptr);
  const int a = image.getX();
  const int b = image.getY();
  if (a > sx_ || b > sy_) {
    Stat.PrintErrorMessage(this, "input PRF Sigma is too big for the current configuration",
                           prf_code::kBadImage);
    return;
  }
  const size_t n = static_cast<size_t>(sx_) * static_cast<size_t>(sy_);
  if (!Allocate("allocate failed for PRF_Array.SigmaArray",
                [&] { sigma_arrays[k].assign(n, 0.0); })) {
    return;
  }
  // The two images are centred on each other.
  const int dx = a / 2 - sx_ / 2;
  const int dy = b / 2 - sy_ / 2;
  for (int y = 0; y < sy_; ++y) {
    const int v = y + dy;
    if (v < 0 || v >= b) continue;
    for (int x = 0; x < sx_; ++x) {
      // Sample sx/2 of the PRF meets pixel a/2 of the image. With sx = 9 and a = 5, dx = 2 - 4 =
      // -2, so x = 2 .. 6 read u = 0 .. 4 and the samples at x = 0, 1, 7 and 8 keep their 0.
      const int u = x + dx;
      if (u < 0 || u >= a) continue;
      const double sigma = image.fdata[static_cast<size_t>(v) * a + u];
      sigma_arrays[k][static_cast<size_t>(y) * sx_ + x] = sigma * sigma;
    }
  }
}

// CreateArray must have run, since it makes the chain heads. As an example of the shift to 1-based
// ranges, x0 = 10 and nx = 5 mean columns 10 .. 14 and are stored as 11 .. 15.
void PRF_ARRAY::AddBox(int k, int nx, int ny, int x0, int y0) {
  if (k < 0 || k >= count_) {
    Stat.PrintErrorMessage(this, "prf number exceeds the max of", std::to_string(count_).c_str(),
                           prf_code::kPrfNumber);
    return;
  }
  // The chain holds 1-based inclusive ranges.
  boxes[k].add_box(x0 + 1, x0 + nx, y0 + 1, y0 + ny);
}

void PRF_ARRAY::setImageSize(int nx, int ny) {
  if (count_ <= 0) return;
  pixcore::box::setImageSize(nx, ny);
}

void PRF_ARRAY::Normalize() {
  // The radius counts in PRF samples, not detector pixels. Without one, the squared full diagonal
  // exceeds the squared distance of even a corner sample, so the test below excludes nothing.
  const double r2 = radius_cell.have_value
                        ? radius_cell.value * radius_cell.value
                        : static_cast<double>(sx_) * sx_ + static_cast<double>(sy_) * sy_;
  const double cx = sx_ / 2.0;
  const double cy = sy_ / 2.0;
  for (std::vector<double>& samples : arrays) {
    if (samples.empty()) continue;
    double sum = 0.0;
    // Starting at the remainder makes the walk pass through the centre sample: sy = 11 and ry = 4
    // give 5 % 4 = 1, hence rows 1, 5 and 9.
    for (int y = (sy_ / 2) % ry_; y < sy_; y += ry_) {
      // Distances run from sample middles to the geometric centre. For sy = 9 the centre row 4
      // gives 0; for sy = 8 row 4 gives -0.5, so an even-sized PRF is measured half a sample off
      // its centre sample.
      const double dy = cy - (y + 0.5);
      for (int x = (sx_ / 2) % rx_; x < sx_; x += rx_) {
        const double dx = cx - (x + 0.5);
        if (r2 > dx * dx + dy * dy) sum += samples[static_cast<size_t>(y) * sx_ + x];
      }
    }
    // A zero, negative or NaN sum fails this test and leaves the samples as read; a radius of 0
    // selects no sample and so does the same. Otherwise samples off the centre grid are divided
    // too.
    if (sum > 0.0) {
      for (double& v : samples) v /= sum;
    }
  }
}

int PRF_ARRAY::Find(double x, double y) const {
  if (boxes == nullptr) return -1;  // never loaded: no PRF anywhere
  for (int k = 0; k < count_; ++k) {
    if (boxes[k].inside_all(x, y)) return k;
  }
  return -1;
}

double* PRF_ARRAY::getArray(double x, double y) {
  assert(Loaded());
  const int k = Find(x, y);
  // The pointer refers to the table's own storage: the caller must not free it, and CreateArray
  // invalidates it.
  return k < 0 ? nullptr : arrays[k].data();
}

double* PRF_ARRAY::getSigmaArray(double x, double y) {
  assert(Loaded());
  if (!have_variance_) return nullptr;
  const int k = Find(x, y);
  return k < 0 ? nullptr : sigma_arrays[k].data();
}

double PRF_ARRAY::getNoisePixels(double x, double y) {
  assert(Loaded());
  const int k = Find(x, y);
  if (k < 0) return 1.0;
  // A negative entry marks a figure not yet computed. Normalize and AddPRF do not reset stored
  // figures, so both belong before the first request; CreateArray sets them back to -1.
  if (noise_pixels[k] < 0.0) computeNoisePixels();
  return noise_pixels[k];
}

int PRF_ARRAY::getNoiseBoxX(double x, double y) {
  assert(Loaded());
  const int k = Find(x, y);
  if (k < 0) return 1;
  if (noise_box_x[k] < 0) computeNoiseBoxX();
  return noise_box_x[k];
}

int PRF_ARRAY::getNoiseBoxY(double x, double y) {
  assert(Loaded());
  const int k = Find(x, y);
  if (k < 0) return 1;
  if (noise_box_y[k] < 0) computeNoiseBoxY();
  return noise_box_y[k];
}

}  // namespace starfit
