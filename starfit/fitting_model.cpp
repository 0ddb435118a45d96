// The model operations of the fitting engine: model sums, chi-square, the
// analytic flux (and background) step, the flux gradient and the PRF
// portion.
#include <cmath>
#include <cstdio>
#include <new>

#include "pixcore/status.h"
#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"

namespace starfit {

void Fitting::Create(int variance) {
  have_variance = variance;
  try {
    slots.assign(static_cast<size_t>(MAX_N_Images), Slot{});
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "allocate failed for fitting images", fitting_code::kMemory);
  }
}

void Fitting::Allocate(int slot, int n) {
  Slot& s = slots[slot];
  try {
    s.n = n;
    s.d.assign(static_cast<size_t>(n), 0.0);
    s.var.assign(static_cast<size_t>(n), 0.0);
    s.m.assign(static_cast<size_t>(n), 0.0);
    if (have_variance) s.s.assign(static_cast<size_t>(n), 0.0);
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "allocate failed for fitting images", fitting_code::kMemory);
  }
}

void Fitting::Add_PStoFit(const PointSource& s) {
  const int area = s.AreaSize();
  for (int i = 0; i < N_Images; ++i) {
    const int* map = s.Map(i);
    const double* image = s.Image(i);
    double* m = slots[i].m.data();
    for (int p = 0; p < area; ++p) {
      if (map[p] >= 0) m[map[p]] += image[p];
    }
  }
}

void Fitting::Add_Sigma(const PointSource& s) {
  const int area = s.AreaSize();
  for (int i = 0; i < N_Images; ++i) {
    const int* map = s.Map(i);
    const double* sigma = s.Sigma(i);
    double* sums = slots[i].s.data();
    for (int p = 0; p < area; ++p) {
      if (map[p] >= 0) sums[map[p]] += sigma[p];
    }
  }
}

void Fitting::Add_Background() {
  for (int i = 0; i < N_Images; ++i) {
    for (double& m : slots[i].m) m += background;
  }
}

void Fitting::ClearModels() {
  for (int i = 0; i < N_Images; ++i) {
    std::fill(slots[i].m.begin(), slots[i].m.end(), 0.0);
    if (have_variance) std::fill(slots[i].s.begin(), slots[i].s.end(), 0.0);
  }
}

void Fitting::BuildSums(const PointSource* vertex, int skip, bool with_background) {
  ClearModels();
  for (int k = 0; k < N; ++k) {
    if (k != skip) Add_PStoFit(vertex[k]);
    if (have_variance) Add_Sigma(vertex[k]);
  }
  if (with_background) Add_Background();
}

double Fitting::ComputeChi2(PointSource* vertex) {
  ++nfunk;
  BuildSums(vertex, -1, Background_Fit != 0);
  double chi2 = 0.0;
  for (int i = 0; i < N_Images; ++i) {
    const Slot& slot = slots[i];
    for (int j = 0; j < slot.n; ++j) {
      const double r = slot.d[j] - slot.m[j];
      chi2 += r * r / Weight(slot, j);
    }
  }
  return chi2;
}

void Fitting::Compute_dchi2_dflux(PointSource* vertex, double* g) {
  BuildSums(vertex, -1, Background_Fit != 0);
  for (int k = 0; k < N; ++k) {
    const PointSource& s = vertex[k];
    double sum = 0.0;
    for (int i = 0; i < N_Images; ++i) {
      const Slot& slot = slots[i];
      const int* map = s.Map(i);
      const double* image = s.Image(i);
      for (int p = 0; p < s.AreaSize(); ++p) {
        const int j = map[p];
        if (j >= 0) sum += 2.0 * (slot.d[j] - slot.m[j]) * image[p] / Weight(slot, j);
      }
    }
    g[k] = -sum;
  }
}

void Fitting::ComputePRFPortion(PointSource* vertex) {
  double useful = 0.0, total = 0.0;
  for (int k = 0; k < N; ++k) {
    const PointSource& s = vertex[k];
    for (int i = 0; i < N_Images; ++i) {
      const int* map = s.Map(i);
      const double* image = s.Image(i);
      for (int p = 0; p < s.AreaSize(); ++p) {
        total += image[p];
        if (map[p] >= 0) useful += image[p];
      }
    }
  }
  prf_portion = total > 0 ? useful / total : 0.0;
}

}  // namespace starfit
