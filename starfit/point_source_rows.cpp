// Recording detections in the point-source table: one row per source of a
// fitted or failed chain, and the counts the statistics are made of.
#include <cstdint>
#include <limits>

#include "pixcore/status.h"
#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/point_source_table.h"
#include "starfit/run_state.h"
#include "starfit/status_codes.h"

namespace starfit {

void MyTableOutputList::MyAllocate(pixcore::ListElement<int>* max_number_ps_cell, int n) {
  max_number_ps = max_number_ps_cell->value;
  const int64_t rows = static_cast<int64_t>(n) * max_number_ps;
  if (n < 0 || max_number_ps <= 0 || rows > std::numeric_limits<int>::max()) {
    Stat.PrintErrorMessage(this, "memory allocation failed for N_detection", code::kTableMemory);
    return;
  }
  Allocate(static_cast<int>(rows));
  stats.good.assign(static_cast<size_t>(max_number_ps), 0);
  stats.bad.assign(static_cast<size_t>(max_number_ps), 0);
}

// The cells every row has: srcid, detid, N_PS, the position, and the
// source's identity cells; the row count grows by one.
int MyTableOutputList::StartRow(const PointSource& s, int detid, int n_ps, const Fitting& fit) {
  const int row = row_count;
  iset(row + 1, kSrcid, row);
  iset(detid, kDetid, row);
  iset(n_ps, kNps, row);
  fset(static_cast<float>(s.position.x), kX, row);
  fset(static_cast<float>(s.position.y), kY, row);
  iset(fit.status, kStatus, row);
  iset(N_Images, kDepth, row);
  if (fit_area_switch) {
    iset(s.FitX, kFitX, row);
    iset(s.FitY, kFitY, row);
  }
  sset(s.deblend.c_str(), kDeblend, row);
  ++row_count;
  return row;
}

void MyTableOutputList::FillFittedCells(const PointSource& s, const Fitting& fit, int row) {
  fset(static_cast<float>(s.previous_position.x), kDeltaX, row);
  fset(static_cast<float>(s.previous_position.y), kDeltaY, row);
  fset(static_cast<float>(s.cross_uncertainty), kDeltaXY, row);
  fset(static_cast<float>(s.flux * conversion_factor), kFlux, row);
  fset(static_cast<float>(s.previous_flux * conversion_factor), kDeltaFlux, row);
  if (fit.Background_Fit) fset(static_cast<float>(fit.background), kBackground, row);
  fset(static_cast<float>(fit.reduced_chi2), kChi2, row);
  if (ps_chi2_switch) fset(static_cast<float>(s.ps_chi2), kPsChi2, row);
  iset(fit.nfunk, kNfunk, row);
  iset(fit.dof, kNdof, row);
  fset(static_cast<float>(fit.prf_portion), kPRFPortion, row);
  if (badim_switch) iset(s.excluded_frames, kBadim, row);
}

void MyTableOutputList::RecordResult(PointSource* chain, Fitting& fit, int passive) {
  int passive_rows = 0;
  for (PointSource* s = chain; s != nullptr; s = USER_INPUT > 0 ? nullptr : s->next) {
    const int row = StartRow(*s, s->detection_id, fit.N, fit);
    FillFittedCells(*s, fit, row);
    stats.s_all += fit.reduced_chi2;
    (fit.status > 0 ? stats.s_good : stats.s_bad) += fit.reduced_chi2;
    if (passive > 0) ++passive_rows;
  }
  CountFitted(fit.status, fit.N, passive, passive_rows);
}

// The counts of a fitted detection: by status, and either the histogram
// by its number of sources or the passive-deblend counts.
void MyTableOutputList::CountFitted(int status, int n_ps, int passive, int passive_rows) {
  const int g = passive != 0 ? passive : 1;
  const bool histogram = passive == 0 && n_ps >= 1 && n_ps <= max_number_ps;
  switch (status) {
    case 1:
    case 2:
      (status == 1 ? stats.c1 : stats.c2) += g;
      if (passive == 0) {
        if (histogram) ++stats.good[static_cast<size_t>(n_ps - 1)];
      } else {
        stats.pass_good_det += passive;
        stats.pass_good_ps += passive_rows;
      }
      return;
    case -1:
    case -2:
    case -3:
      (status == -1 ? stats.cm1 : status == -2 ? stats.cm2 : stats.cm3) += g;
      if (passive == 0) {
        if (histogram) ++stats.bad[static_cast<size_t>(n_ps - 1)];
      } else {
        stats.pass_bad_det += passive;
        stats.pass_bad_ps += passive_rows;
      }
      return;
    case 0:
      stats.c0 += g;
      return;
    case -4:
      stats.cm4 += g;
      return;
    default:
      return;
  }
}

void MyTableOutputList::FillFailedCells(int row) {
  for (int c : {kDeltaX, kDeltaY, kDeltaXY, kFlux, kDeltaFlux, kBackground, kChi2}) {
    fset(kBadValue, c, row);
  }
  if (ps_chi2_switch) fset(kBadValue, kPsChi2, row);
  iset(0, kNfunk, row);
  iset(0, kNdof, row);
  fset(0.0f, kPRFPortion, row);
  if (badim_switch) iset(N_Images, kBadim, row);
}

void MyTableOutputList::RecordResult(PointSource* chain, Fitting& fit) {
  // A detection without a usable frame was never fitted: its N_PS is its
  // chain's, not the engine's count from the previous fit.
  int n_ps = fit.N;
  if (fit.status == 0 && chain != nullptr) n_ps = USER_INPUT > 0 ? 1 : chain->ChainLength();
  int written = 0;
  for (PointSource* s = chain; s != nullptr; s = USER_INPUT > 0 ? nullptr : s->next) {
    FillFailedCells(StartRow(*s, s->detection_id, n_ps, fit));
    ++written;
  }
  // Rows of a failed fit count as failed by their status, so that the run's
  // counters add up to the rows written.
  switch (fit.status) {
    case -4:
      stats.cm4 += written;
      break;
    case -3:
      stats.cm3 += written;
      break;
    case -2:
      stats.cm2 += written;
      break;
    case -1:
      stats.cm1 += written;
      break;
    default:
      stats.c0 += written;
      break;
  }
}

}  // namespace starfit
