// The per-source reduced chi-square of the best vertex, over each source's
// own fitting area, optionally leaving out the frames that fit a source far
// worse than its best frame.
#include <cstdio>
#include <new>
#include <vector>

#include "pixcore/status.h"
#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"

namespace starfit {

namespace {

// A sum over the degrees of freedom left, or the plain sum when none are.
double reduced(double sum, int count) { return count > 0 ? sum / count : sum; }

}  // namespace

int Fitting::FreeParameters() const { return 3 * N + (Background_Fit ? 1 : 0); }

void Fitting::AreaChi2(const PointSource& s, int slot, double* chi2, int* count) const {
  const Slot& sl = slots[slot];
  const int* map = s.Map(slot);
  double sum = 0.0;
  int n = 0;
  for (int p = 0; p < s.AreaSize(); ++p) {
    const int j = map[p];
    if (j < 0) continue;
    const double r = sl.d[j] - sl.m[j];
    sum += r * r / Weight(sl, j);
    ++n;
  }
  *chi2 = sum;
  *count = n;
}

void Fitting::ComputeFinalChi2(PointSource* vertex) {
  BuildSums(vertex, -1, Background_Fit != 0);
  for (int k = 0; k < N; ++k) {
    double sum = 0.0;
    int count = -FreeParameters();
    for (int i = 0; i < N_Images; ++i) {
      double c = 0.0;
      int n = 0;
      AreaChi2(vertex[k], i, &c, &n);
      sum += c;
      count += n;
    }
    vertex[k].ps_chi2 = reduced(sum, count);
  }
}

void Fitting::ComputeFinalChi2_with_outliers(PointSource* vertex) {
  std::vector<double> per_pixel;
  std::vector<int> pixels;
  try {
    per_pixel.resize(static_cast<size_t>(N_Images));
    pixels.resize(static_cast<size_t>(N_Images));
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "allocate failed for Backup", fitting_code::kMemory);
  }
  BuildSums(vertex, -1, Background_Fit != 0);
  for (int k = 0; k < N; ++k) {
    PointSource& s = vertex[k];
    int count = -FreeParameters();
    double reference = 1000000.0;
    bool have_reference = false;
    for (int i = 0; i < N_Images; ++i) {
      AreaChi2(s, i, &per_pixel[i], &pixels[i]);
      count += pixels[i];
      if (pixels[i] == 0) continue;
      per_pixel[i] /= pixels[i];
      if (per_pixel[i] > 0.01 && (!have_reference || per_pixel[i] < reference)) {
        reference = per_pixel[i];
        have_reference = true;
      }
    }
    double sum = 0.0;
    int excluded = 0;
    for (int i = 0; i < N_Images; ++i) {
      if (per_pixel[i] > reference * Chi_Outlier_Threshold) {
        ExcludeFrame(s, i);
        count -= pixels[i];
        ++excluded;
      } else {
        sum += per_pixel[i] * pixels[i];
      }
    }
    if (Stat.debug && excluded > 0 && s.flux > 3 && s.deblend != "NO" && s.deblend != "PO") {
      for (int i = 0; i < N_Images; ++i) std::printf("chi2: %f; dof: %d\n", per_pixel[i], pixels[i]);
      std::printf("\n");
    }
    s.ps_chi2 = reduced(sum, count);
  }
}

// The frame no longer reaches the source; the first entry marks it for the
// bad-image output.
void Fitting::ExcludeFrame(PointSource& s, int slot) {
  ++s.excluded_frames;
  int* map = s.Map(slot);
  for (int p = 0; p < s.AreaSize(); ++p) map[p] = -1;
  map[0] = kExcludedFrameMark;
}

}  // namespace starfit
