// Placement of a source in its frames, its moves with their undo, the
// dithered copies and the deblend marks.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pixcore/status.h"
#include "starfit/common/prf_table.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/twoplane_transformation.h"

namespace starfit {

using namespace source_code;

namespace {
constexpr int kCorrectionLimit = 1000;
}  // namespace

TwoDPoint PointSource::ToFrame(const TwoDPoint& g, int i) const {
  TwoDPoint f{0.0, 0.0};
  if (MyTwoPlaneTransform->InverseTransform(g.x, g.y, &f.x, &f.y, i) != 0) {
    Stat.PrintErrorMessage(const_cast<PointSource*>(this), "point can not be projected",
                           kNotProjected);
  }
  return f;
}

TwoDPoint PointSource::ToGrf(const TwoDPoint& f, int i) const {
  TwoDPoint g{0.0, 0.0};
  if (MyTwoPlaneTransform->DirectTransform(f.x, f.y, &g.x, &g.y, i) != 0) {
    Stat.PrintErrorMessage(const_cast<PointSource*>(this), "point can not be projected",
                           kNotProjected);
  }
  return g;
}

int PointSource::AcceptImage(int nx, int ny, int i) {
  // The rest of the chain is handled first and unconditionally, so every source fills slot i even
  // when another one already lies inside.
  const int behind = next ? next->AcceptImage(nx, ny, i) : 0;
  TwoDPoint f{0.0, 0.0};
  const int failed = MyTwoPlaneTransform->InverseTransform(position.x, position.y, &f.x, &f.y, i);
  const int px = pixel_of(f.x), py = pixel_of(f.y);
  // With nx = 100 and N_EDGE = 2, px may run from 2 to 97.
  const bool inside =
      failed == 0 && N_EDGE <= px && px <= nx - 1 - N_EDGE && N_EDGE <= py && py <= ny - 1 - N_EDGE;
  // Position and border are stored whether or not the frame is accepted, so LimitedAllocate must
  // have run before.
  LocalPS[i] = f;
  Array_border->Initialize(i, f.x, f.y, FitX, FitY, *PRF_Array);
  return behind | (inside ? 1 : 0);
}

// Frame positions of the GRF position, pulled into every allowed region.
// A pulled-in position carries on to the later frames; the pass is
// repeated at most once, and after many corrections the final position's
// frame positions are stored for every frame.
void PointSource::SetLocalPositions() {
  TwoDPoint g = position;
  int corrections = 0;
  for (int pass = 0; pass < 2; ++pass) {
    bool last_corrected = false;
    for (int i = 0; i < N_Images; ++i) {
      TwoDPoint f = ToFrame(g, i);
      last_corrected = Array_border->CheckWithin(&f.x, &f.y, i) == 0;
      if (last_corrected) {
        // CheckWithin has adjusted f in place, and mapping it back makes the later frames start
        // from the corrected point.
        g = ToGrf(f, i);
        ++corrections;
      } else {
        LocalPS[i] = f;
      }
    }
    // A pass counts at most one correction per frame, so with 1000 frames or fewer neither the
    // repeat nor the final projection below takes place.
    if (!(last_corrected && corrections > kCorrectionLimit)) break;
  }
  if (corrections > kCorrectionLimit) {
    for (int i = 0; i < N_Images; ++i) LocalPS[i] = ToFrame(g, i);
  }
}

int PointSource::DitherInitialize(const PointSource& s, int deblend_flag) {
  DeAllocate();
  FitX = s.FitX;
  FitY = s.FitY;
  ShareBorder(s.Array_border);
  Allocate();
  std::copy_n(s.PS2FitMap.begin(), static_cast<size_t>(AreaSize()) * N_Images, PS2FitMap.begin());
  // The three draws are made once, in a fixed order, before any position is tested. Changing their
  // number or order would change the random sequence of all later copies.
  const double u1 = drand48();
  const double u2 = drand48();
  const double u3 = drand48();
  // The factor 1 - 2u lies in (-1, 1]. With u1 = 0.25 and a fraction of 0.1 the flux grows by 5
  // percent.
  flux = previous_flux = s.flux * (1.0 + (1.0 - 2.0 * u1) * DITHER_FLUX_FRACTION);
  const double d = deblend_flag ? DEBLEND_DITHER_PIXEL_FRACTION : DITHER_PIXEL_FRACTION;
  TwoDPoint g{s.position.x + (1.0 - 2.0 * u2) * d, s.position.y + (1.0 - 2.0 * u3) * d};
  int attempts = 0;
  for (int i = 0; i < N_Images;) {
    TwoDPoint f = ToFrame(g, i);
    if (Array_border->CheckWithin(&f.x, &f.y, i) == 0) {
      g = ToGrf(f, i);
      // On this return the flux and the arrays are already replaced, but the position and
      // identifiers are not.
      if (++attempts > kCorrectionLimit) {
        std::printf("number of attempts in DitherInitialize reached the limit\n");
        return 1;
      }
      // The correction moved g, so the positions stored for earlier frames no longer belong to it.
      // Starting over ensures that on success all of them come from one point.
      i = 0;
      continue;
    }
    LocalPS[i++] = f;
  }
  detection_id = s.detection_id;
  tile = s.tile;
  deblend = s.deblend;
  position = previous_position = g;
  excluded_frames = 0;
  ps_chi2 = 0.0;
  return 0;
}

bool PointSource::TryPosition(const TwoDPoint& g) {
  // Only trial_ is written, so a refusal leaves LocalPS as it was. After a refusal trial_ is only
  // partly filled for g and must not be used.
  for (int i = 0; i < N_Images; ++i) {
    trial_[i] = ToFrame(g, i);
    if (Array_border->CheckWithin(&trial_[i].x, &trial_[i].y, i) == 0) return false;
  }
  return true;
}

namespace {

// A move: the old position kept for undo, the new one taken when every
// frame accepts it.
int take_move(PointSource& s, const TwoDPoint& g, bool accepted,
              const std::vector<TwoDPoint>& trial) {
  // Saved even for a refused move, so that a following undo or UpdatePosition has no effect.
  s.previous_position = s.position;
  if (!accepted) return 1;
  std::copy_n(trial.begin(), N_Images, s.LocalPS.begin());
  s.position = g;
  return 0;
}

}  // namespace

int PointSource::ChangePosition(const TwoDPoint& p, double a, double b) {
  // A weighted mix: from 10 towards 20 with a = 0.25 and b = 0.75 the coordinate becomes 12.5.
  const TwoDPoint g = position * b + p * a;
  return take_move(*this, g, TryPosition(g), trial_);
}

int PointSource::Change(const TwoDPoint& p, double f) {
  // Here p is an offset added whole, and f scales only the present position: (10, 4) with f = 0.5
  // and p = (3, 1) gives (8, 3).
  const TwoDPoint g = position * f + p;
  return take_move(*this, g, TryPosition(g), trial_);
}

int PointSource::ChangePosition(double x0, double y0, double c) {
  const TwoDPoint g = position * c + TwoDPoint(x0, y0);
  return take_move(*this, g, TryPosition(g), trial_);
}

int PointSource::ChangePositionPerpendicular(const TwoDPoint& p, double f, int side) {
  // The vector to p is turned by a right angle and scaled by 1 - f. From (10, 10) with p = (14,
  // 10) and f = 0.5, side 1 gives (10, 8) and side -1 gives (10, 12).
  const TwoDPoint g{position.x + side * (1.0 - f) * (p.y - position.y),
                    position.y - side * (1.0 - f) * (p.x - position.x)};
  return take_move(*this, g, TryPosition(g), trial_);
}

int PointSource::ChangeFlux(double a, double b) {
  previous_flux = flux;
  const double f = b * flux + a;
  // A positive flux stays positive: 8 with b = 1 and a = -10 would be -2, so it becomes 4. The
  // images still show the old flux until RefluxImage, which needs this previous_flux, or
  // ComputeImage runs.
  flux = f > 0 ? f : previous_flux / 2;
  return 0;
}

int PointSource::ChangeFlux(double a, double b, double c) {
  previous_flux = flux;
  const double f = c * flux + a * b;
  flux = f > 0 ? f : previous_flux / 2;
  return 0;
}

void PointSource::UndoPositionChange(int restore_images) {
  position = previous_position;
  // Valid only if the images were backed up for this very change, since the backup holds a single
  // earlier state.
  if (restore_images) RestoreImages();
}

void PointSource::UndoFluxChange(int restore_images) {
  flux = previous_flux;
  if (restore_images) RestoreImages();
}

void PointSource::UpdatePosition(TwoDPoint& q, int n) const {
  // Keeps a mean over n positions current after one of them moved: a shift of 2 with n = 4 adds
  // 0.5. It has to run before the next move replaces previous_position.
  q += (position - previous_position) / n;
}

void PointSource::NormalizeAllFluxes() {
  for (PointSource* s = this; s; s = s->next) {
    if (s->estimate_count > 0) {
      // The flux is taken as a sum of estimates here, 30 over 3 giving 10. The count is not reset,
      // so a second call would divide again.
      s->flux /= s->estimate_count;
    } else if (s->positive_count > 0) {
      s->flux = s->sum_of_maxima / s->positive_count;
    }
  }
}

void PointSource::Order(int* order) {
  std::vector<int> chi2set;
  try {
    for (const PointSource* s = this; s; s = s->next)
      chi2set.push_back(static_cast<int>(s->ps_chi2));
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "allocation failed for chi2set", kDerivativeMemory);
  }
  const int n = static_cast<int>(chi2set.size());
  std::vector<bool> taken(static_cast<size_t>(n), false);
  for (int pos = 0; pos < n; ++pos) {
    int best = -1;
    for (int k = 0; k < n; ++k) {
      // The strict comparison keeps chain order among ties. Values 3.9, 7.2 and 3.1 truncate to 3,
      // 7 and 3, which gives the order 1, 0, 2. The caller's array needs room for the whole chain.
      if (!taken[k] && (best < 0 || chi2set[k] > chi2set[best])) best = k;
    }
    taken[best] = true;
    order[pos] = best;
  }
}

void PointSource::SetPassiveDeblending() {
  for (PointSource* s = this; s; s = s->next) s->deblend = "P";
}

void PointSource::SetActiveDeblending() {
  // One mark is saved, so a second call before UnsetActiveDeblending would lose the original.
  // Marks other than "P" and "N" stay unchanged.
  saved_deblend = deblend;
  if (deblend == "P")
    deblend = "PA";
  else if (deblend == "N")
    deblend = "A";
}

void PointSource::UnsetActiveDeblending() { deblend = saved_deblend; }

void PointSource::SetOutsideDeblending() { deblend += "O"; }

void PointSource::CheckDeblendStatus() {
  for (PointSource* s = this; s; s = s->next) {
    for (int i = 0; i < N_Images; ++i) {
      const TwoDPoint f = s->ToFrame(s->position, i);
      const bool inside =
          USER_INPUT ? s->Array_border->CheckWithinMaxShift(f.x, f.y, MAX_SHIFT_X, MAX_SHIFT_Y, i)
                     : s->Array_border->CheckWithinFittingArea(f.x, f.y, s->FitX, s->FitY, i);
      if (!inside) {
        s->SetOutsideDeblending();
        // One outside frame is enough, and stopping here adds a single "O" per source and call.
        break;
      }
    }
  }
}

void PointSource::Write_OutTilelink(std::string& out, const char* image_list) const {
  // Counted from this source on, so the call belongs on the head of the chain if n is to cover the
  // whole detection.
  const int n = ChainLength();
  char line[256];
  for (const PointSource* s = this; s; s = s->next) {
    std::snprintf(line, sizeof line, "%d,%d,%f,%f,%d,", s->detection_id, n, s->position.x,
                  s->position.y, s->tile);
    out += line;
    // Appended separately because its length is not bounded by the line buffer. No line break is
    // added here, so the list has to bring its own.
    out += image_list;
  }
}

}  // namespace starfit
