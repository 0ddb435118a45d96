// What the two kernels share: their parameters, the input, the centred cut
// and the statistics of the kernel.
#include <cmath>
#include <new>
#include <string>

#include "pixcore/output_list.h"
#include "pixcore/statistics.h"
#include "pixcore/status.h"
#include "pointsource/starodds/starodds.h"

namespace starodds {

using pixcore::ListElement;

// The derived kernels initialise object, Image and TableOutput themselves, because a virtual base
// is built by the most derived class; the initialisers here then have no effect. The factor
// descriptors may be null: the shorter OutputPSF constructor passes null for both.
Kernel::Kernel(const char* word, char const** output, char const** x_size, char const** y_size,
               char const** x_factor, char const** y_factor, short level)
    : object(output, level),
      Image(),
      TableOutput(),
      OutputImage(output, pixcore::kPixelFloat, level),
      x_factor_cell(std::make_unique<ListElement<int>>(x_factor)),
      y_factor_cell(std::make_unique<ListElement<int>>(y_factor)),
      x_size_cell(std::make_unique<ListElement<int>>(x_size)),
      y_size_cell(std::make_unique<ListElement<int>>(y_size)),
      word_(word) {
  nx = 0;
  ny = 0;
}

Kernel::~Kernel() = default;

// An error in one parameter does not keep the others from being parsed, so a single run can report
// several.
void Kernel::Parse() {
  object::Parse();
  ParseSize(*x_size_cell, 'x');
  ParseSize(*y_size_cell, 'y');
  ParseFactor(*x_factor_cell, 'x');
  ParseFactor(*y_factor_cell, 'y');
}

// A size of 0 is the usage text's default: not given.
void Kernel::ParseSize(ListElement<int>& cell, char axis) {
  cell.Parse(this);
  if (cell.have_value && cell.value < 0) {
    const std::string text = std::string("PRF ") + axis + "-size should not be negative";
    Stat.PrintErrorMessage(this, text.c_str(), code::kKernelParameterRange);
    return;
  }
  // Clearing the flag makes an explicit 0 behave like an absent size: an error if SizesRequired()
  // holds, otherwise the full image in TargetSize.
  if (cell.have_value && cell.value == 0) cell.have_value = 0;
  if (!cell.have_value && SizesRequired()) {
    const std::string text = std::string("PRF ") + axis + "-size is not given";
    Stat.PrintErrorMessage(this, text.c_str(), code::kKernelParameterMissing);
  }
}

void Kernel::ParseFactor(ListElement<int>& cell, char axis) {
  cell.Parse(this);
  // Unlike a size, a factor has no default. Returning here keeps the range check from reading a
  // value that was never given.
  if (!cell.have_value) {
    const std::string text = std::string(1, axis) + " pixel ratio is not given";
    Stat.PrintErrorMessage(this, text.c_str(), code::kKernelParameterMissing);
    return;
  }
  if (cell.value < 1) {
    const std::string text = std::string(1, axis) + " pixel ratio should be at least 1";
    Stat.PrintErrorMessage(this, text.c_str(), code::kKernelParameterRange);
  }
}

void Kernel::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(x_size_cell.get(), pixcore::kTypeInt);
  list->Add(y_size_cell.get(), pixcore::kTypeInt);
  list->Add(x_factor_cell.get(), pixcore::kTypeInt);
  list->Add(y_factor_cell.get(), pixcore::kTypeInt);
}

void Kernel::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

// Each axis is resampled by its own factor: a factor of 1 on one axis
// leaves that axis as it is and still resamples the other.
void Kernel::Resample() {
  int a = 1, b = 1;
  x_factor_cell->get_value(&a);
  y_factor_cell->get_value(&b);
  // The two-argument form is where the kernels differ: PRF picks every a-th and b-th sample,
  // OutputPSF sums over footprints. With both factors at 1 the pixels stay untouched.
  if (a > 1 || b > 1) Resample(a, b);
}

// Takes the pixels only after every check has passed. Both sizes must be odd so that nx / 2 and ny
// / 2 are the true centre, which the cut and the resampling rely on: of 5 samples, index 2 has two
// on either side, while 4 samples have no middle one.
void Kernel::InputData(void* values, int x, int y) {
  Stat.PrintMessage(this, (std::string("getting data for the ") + word_).c_str());
  nx = x;
  ny = y;
  const std::string even =
      std::string(" in the intput ") + word_ + " file is even, , it's ambiguous";
  if (x % 2 == 0) {
    Stat.PrintErrorMessage(this, ("X-size" + even).c_str(), code::kKernelData);
    return;
  }
  if (y % 2 == 0) {
    Stat.PrintErrorMessage(this, ("Y-size" + even).c_str(), code::kKernelData);
    return;
  }
  // One NaN would make every statistic NaN and the map the prior everywhere.
  const float* in = static_cast<const float*>(values);
  for (long i = 0; i < static_cast<long>(x) * y; ++i) {
    if (!std::isfinite(in[i])) {
      Stat.PrintErrorMessage(this, "the input PRF file holds NaN or infinite values",
                             code::kKernelData);
      return;
    }
  }
  CopyData(values, x * y);
}

// Takes over the new buffer and updates the sizes with it, since nx is the row stride of fdata. A
// null buffer means the caller's allocation failed: it is reported under the caller's code, and
// the old pixels and sizes stay. The cached mean and variance are not reset, so cutting and
// resampling belong before the first request for statistics.
bool Kernel::ReplacePixels(std::unique_ptr<float[]> values, int mx, int my, int memory_code) {
  if (values == nullptr) {
    Stat.PrintErrorMessage(this, "couldn't allocate memory", memory_code);
    return false;
  }
  PointToMemory(values.release());
  nx = mx;
  ny = my;
  return true;
}

// Returns the odd size to cut to along one axis, or 0 after an error.
int Kernel::TargetSize(ListElement<int>& cell, int n, char axis) {
  const char upper = axis == 'x' ? 'X' : 'Y';
  if (!cell.have_value) {
    // The X message ends with a full stop, the Y message does not.
    const std::string text = std::string(1, upper) + "-size for " + word_ +
                             " is not set, using the full image" + (axis == 'x' ? "." : "");
    Stat.PrintMessage(this, text.c_str());
    // Writes the size in use back to the cell, the same one AddParameterToOutputList hands to the
    // output list.
    cell.set_value(n);
    return n;
  }
  int w = cell.value;
  // Compared before an even size is reduced: with 7 samples a requested 8 is refused, although 7
  // would be left of it.
  if (n < w) {
    const std::string text = std::string("input ") + word_ + " file doesn't have enough data";
    if (axis == 'x') {
      Stat.PrintErrorMessage(this, text.c_str(), filename->label, code::kKernelTooSmall);
    } else {
      Stat.PrintErrorMessage(this, text.c_str(), code::kKernelTooSmall);
    }
    return 0;
  }
  // An even request is lowered to keep a central sample, so 8 becomes 7. The cell keeps the 8.
  if (w % 2 == 0) {
    w -= 1;
    const std::string text =
        std::string(" Inpute ") + upper + " size of the target is not odd, subtracted 1= ";
    Stat.PrintMessage(this, text.c_str(), w);
  }
  return w;
}

void Kernel::ResizeImage() {
  Stat.PrintMessage(this, (std::string("Resizing ") + word_ + " Image").c_str());
  const int w = TargetSize(*x_size_cell, nx, 'x');
  if (w == 0) return;
  const int h = TargetSize(*y_size_cell, ny, 'y');
  // Both axes are settled before anything is replaced, so a failure on y leaves the x size uncut
  // as well.
  if (h == 0 || (w == nx && h == ny)) return;
  // The nothrow form gives null instead of an exception, which ReplacePixels turns into an error
  // message.
  std::unique_ptr<float[]> cut(new (std::nothrow) float[static_cast<size_t>(w) * h]);
  if (cut != nullptr) {
    // Lines up the two centres: with nx = 9 and w = 5, x0 is 4 - 2 = 2, so columns 2 to 6 are kept
    // and the old centre 4 lands on index 2, the new centre.
    const int x0 = nx / 2 - w / 2, y0 = ny / 2 - h / 2;
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        cut[static_cast<size_t>(j) * w + i] = fdata[static_cast<size_t>(y0 + j) * nx + x0 + i];
      }
    }
  }
  ReplacePixels(std::move(cut), w, h, code::kKernelCutMemory);
}

float Kernel::getMean() {
  // 0 doubles as the mark for "not computed yet"; a mean that really is 0 is worked out again on
  // each call, with the same result.
  if (mean == 0.0f) {
    Stat.PrintMessage(this, (std::string("computing ") + word_ + " mean").c_str());
    mean = pixcore::compute_mean(fdata, nx * ny);
  }
  return mean;
}

float Kernel::getVariance() {
  // The mark here is -1. The cache holds the value before the squared mean is taken off; that
  // happens on every return, so the cached number must not be used as the result.
  if (variance == -1.0f) {
    Stat.PrintMessage(this, (std::string("computing ") + word_ + " variance").c_str());
    variance = pixcore::compute_variance(fdata, nx * ny);
  }
  const float m = getMean();
  return variance - m * m;
}

void Kernel::MeanSubtractData() {
  const float m = getMean();
  if (m == 0.0f) {
    Stat.PrintMessage(this, "Mean = 0");
    return;
  }
  Stat.PrintMessage(this, (std::string(word_) + " MeanSubtractData").c_str());
  for (int i = 0; i < nx * ny; ++i) fdata[i] -= m;
  // Both caches go back to their marks because the pixels have changed; the next getMean and
  // getVariance compute from the shifted data.
  mean = 0.0f;
  variance = -1.0f;
}

}  // namespace starodds
