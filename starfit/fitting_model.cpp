// The model operations of the fitting engine: model sums, chi-square, the
// analytic flux (and background) step, the flux gradient and the PRF
// portion.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "pixcore/status.h"
#include "starfit/fitting.h"
#include "starfit/fitting_lanes.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"

namespace starfit {

// Sets up MAX_N_Images empty slots, whose arrays Allocate then sizes one slot at a time. The
// variance flag has to be known here, because Allocate gives a slot its s array only when the flag
// is set.
void Fitting::Create(int variance) {
  have_variance = variance;
  try {
    slots.assign(static_cast<size_t>(MAX_N_Images), Slot{});
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "allocate failed for fitting images", fitting_code::kMemory);
  }
}

// Sizes one slot for n useful pixels and zeroes its arrays. Calling it again for the same slot
// discards the old contents.
void Fitting::Allocate(int slot, int n) {
  Slot& s = slots[slot];
  try {
    s.n = n;
    s.d.assign(static_cast<size_t>(n), 0.0);
    s.var.assign(static_cast<size_t>(n), 0.0);
    s.m.assign(static_cast<size_t>(n), 0.0);
    if (have_variance) s.s.assign(static_cast<size_t>(n), 0.0);
    // The three scratch arrays are shared by all slots and grow together, so the size of inverse_
    // stands for all of them. They never shrink here: slots of 50, 80 and 30 pixels leave them at
    // 80, enough for any slot in any order.
    if (inverse_.size() < static_cast<size_t>(n)) {
      inverse_.resize(static_cast<size_t>(n));
      residual_.resize(static_cast<size_t>(n));
      terms_.resize(static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "allocate failed for fitting images", fitting_code::kMemory);
  }
}

// Adds one source's model image to the sums of every slot. Nothing is cleared first, so
// overlapping sources pile up and the caller must start from zeroed sums.
void Fitting::Add_PStoFit(const PointSource& s) {
  const int area = s.AreaSize();
  for (int i = 0; i < N_Images; ++i) {
    const int* map = s.Map(i);
    const double* image = s.Image(i);
    double* m = slots[i].m.data();
    for (int p = 0; p < area; ++p) {
      // A negative map entry marks an area pixel with no place in the slot's arrays; using it as
      // an index would write before their start.
      if (map[p] >= 0) m[map[p]] += image[p];
    }
  }
}

// The counterpart of Add_PStoFit for the model variances. It needs have_variance set before
// Allocate, since otherwise the s arrays are empty and there is nothing to index.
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

namespace {

// into[map[p]] += from[p] over one source's area in one slot.
void add_through_map(const int* map, const double* from, int area, double* into) {
  for (int p = 0; p < area; ++p) {
    const int j = map[p];
    if (j >= 0) into[j] += from[p];
  }
}

}  // namespace

// Slot by slot rather than source by source: every sum gets the same terms
// in the same order, while one slot's arrays stay in cache for the pass
// that reads them next.
void Fitting::SlotSums(const PointSource* vertex, int i, int skip, bool with_background) {
  // Rebuilds one slot's sums from zero. The source numbered skip is left out of the model but
  // still counted in the variance, so the pixel weights stay those of the full set of sources. A
  // skip of -1 matches no source and gives the complete model.
  Slot& slot = slots[i];
  double* m = slot.m.data();
  double* s = have_variance ? slot.s.data() : nullptr;
  std::fill_n(m, slot.n, 0.0);
  if (s) std::fill_n(s, slot.n, 0.0);
  for (int k = 0; k < N; ++k) {
    const PointSource& source = vertex[k];
    const int area = source.AreaSize();
    if (k != skip) add_through_map(source.Map(i), source.Image(i), area, m);
    if (s) add_through_map(source.Map(i), source.Sigma(i), area, s);
  }
  if (with_background) {
    for (int j = 0; j < slot.n; ++j) m[j] += background;
  }
}

void Fitting::BuildSums(const PointSource* vertex, int skip, bool with_background) {
  for (int i = 0; i < N_Images; ++i) SlotSums(vertex, i, skip, with_background);
}

// Returns the plain sum over the useful pixels of all slots, not divided by the degrees of
// freedom. Each call raises nfunk, which the simplex compares with its evaluation limits, and
// leaves the vertex's full model in the slots.
double Fitting::ComputeChi2(PointSource* vertex) {
  ++nfunk;
  const bool with_background = Background_Fit != 0;
  double chi2 = 0.0;
  double* terms = terms_.data();
  for (int i = 0; i < N_Images; ++i) {
    SlotSums(vertex, i, -1, with_background);
    const Slot& slot = slots[i];
    lanes::weighted_squares(slot.d.data(), slot.m.data(), slot.var.data(),
                            have_variance ? slot.s.data() : nullptr, slot.n, terms);
    // The terms are computed in bulk but added one by one in slot and pixel order, so the rounding
    // of the total follows that order alone.
    for (int j = 0; j < slot.n; ++j) chi2 += terms[j];
  }
  return chi2;
}

// Computes weights and data sums that do not depend on the model, so that they can be reused
// between steps. The slots' d and var must be filled first, and a later change to either calls for
// a new run. The null argument leaves the model variance out.
void Fitting::FixInverseWeights() {
  fixed_inverse_.resize(static_cast<size_t>(N_Images));
  for (int i = 0; i < N_Images; ++i) {
    const Slot& slot = slots[i];
    std::vector<double>& inverse = fixed_inverse_[i];
    if (inverse.size() < static_cast<size_t>(slot.n)) inverse.resize(static_cast<size_t>(slot.n));
    lanes::inverse_weights(slot.var.data(), nullptr, slot.n, inverse.data());
  }
  // The sums of the data alone over every useful pixel, in the order the
  // flux step forms them.
  data_sums_ = StepSums{};
  // With d = 3 and an inverse weight of 0.5, a pixel adds 0.5 to s1, 1.5 to sr and 4.5 to srr.
  for (int i = 0; i < N_Images; ++i) {
    const double* d = slots[i].d.data();
    const double* inverse = fixed_inverse_[i].data();
    for (int j = 0; j < slots[i].n; ++j) {
      data_sums_.s1 += inverse[j];
      data_sums_.sr += d[j] * inverse[j];
      data_sums_.srr += d[j] * d[j] * inverse[j];
    }
  }
  inverse_fixed_ = true;
}

// Writes N values to g, the slope of chi-square as each source's model image is scaled up, with
// the pixel weights held fixed. A pixel with d = 10, m = 8, image 0.5 and weight 2 adds 2 * 2 *
// 0.5 / 2 = 1 to the sum, so g falls by 1: a brighter source would lower chi-square. Pixels
// outside the map have no data and add nothing.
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

// Finds how much of the model light falls on useful pixels. Sources and frames are pooled before
// the division, not averaged: images totalling 10 with 7 on mapped pixels give 0.7. A total that
// is not positive gives 0 instead of a division by zero.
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
