// The sparse solution of the normal equations, the second pass of absolute
// mode and the covariance of the unknowns.
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

#include "pointing/aimtune/aimtune_solution.h"

namespace {

// Solves the sparse normal equations for each unknown frame's twist and shifts, then derives their
// uncertainties. Column arrays, factors and slot order all live in AimtuneSolver, where slot_frame
// maps a block of unknowns back to its image index. The shift step checks connectivity,
// factorises, solves and scatters the answer into per-image arrays. The covariance step must
// follow it, because it reuses the numeric factors and fills only the entries of arrays the shift
// step has zeroed. It releases the matrix at the end, so it can run once per solve.
constexpr double kRadToDeg = 57.29577951308232;
constexpr int kSolverFailed = 0x230026;
constexpr int kNegativeVariance = 0x300027;

int find_root(std::vector<int>* parent, int i) {
  // Each step points a node at its grandparent, which shortens the path for later lookups. With
  // the chain 0 to 1 to 2 to 3, a lookup of 0 sets parent[0] to 2, moves to 2 and returns 3. A
  // root is a node that is its own parent.
  while ((*parent)[static_cast<std::size_t>(i)] != i) {
    (*parent)[static_cast<std::size_t>(i)] =
        (*parent)[static_cast<std::size_t>((*parent)[static_cast<std::size_t>(i)])];
    i = (*parent)[static_cast<std::size_t>(i)];
  }
  return i;
}

// The normal matrix is regular when every unknown frame reaches the
// reference frame through accepted pairs, or lies in a group of frames that
// holds one with X and Y prior weights. Factorisation pivots alone do not
// tell: such a matrix factorises with tiny but non-zero pivots.
bool held_everywhere(const AimtuneImages& images, const AimtuneSolution& s, const AimtuneMatch& m,
                     const AimtuneSolver& solver) {
  std::vector<int> parent(static_cast<std::size_t>(images.image_count));
  std::iota(parent.begin(), parent.end(), 0);
  // Only the reference and frames with a slot take part. A pair touching any other frame must not
  // join two groups, since that frame has no unknowns to carry the link.
  std::vector<char> member(parent.size(), 0);
  member[static_cast<std::size_t>(s.ref_index)] = 1;
  for (int f : solver.slot_frame) member[static_cast<std::size_t>(f)] = 1;
  for (int p = 0; p < m.npairs; ++p) {
    const int a = m.pair_a[static_cast<std::size_t>(p)], b = m.pair_b[static_cast<std::size_t>(p)];
    if (member[static_cast<std::size_t>(a)] && member[static_cast<std::size_t>(b)]) {
      parent[static_cast<std::size_t>(find_root(&parent, a))] = find_root(&parent, b);
    }
  }
  std::vector<char> held(parent.size(), 0);
  // Take reference 0, slots 1, 2 and 3, and pairs (0,1) and (2,3). The groups get roots 1 and 3,
  // and only root 1 is held by the reference, so frame 2 makes the result false. Nonzero X and Y
  // weights on frame 2 or 3 would hold root 3 and make it true. Marks are set only after all
  // unions, because a later union could change a root.
  held[static_cast<std::size_t>(find_root(&parent, s.ref_index))] = 1;
  for (int f : solver.slot_frame) {
    const auto k = static_cast<std::size_t>(f);
    if (solver.weight_x[k] != 0 && solver.weight_y[k] != 0) {
      held[static_cast<std::size_t>(find_root(&parent, f))] = 1;
    }
  }
  for (int f : solver.slot_frame) {
    if (!held[static_cast<std::size_t>(find_root(&parent, f))]) return false;
  }
  return true;
}

// Also empties slot_frame, so the mapping from unknowns to images is gone afterwards. Results must
// be scattered before this is called.
void release_matrix(AimtuneSolver* solver) {
  solver->Ap.clear(), solver->Ai.clear(), solver->Ax.clear();
  solver->right_side.clear(), solver->slot_frame.clear();
  solver->numeric.reset(), solver->symbolic.reset();
}

// The singular path: a second pass in the first pass of absolute mode,
// else the solver failure.
void singular(const AimtuneFiles& files, AimtuneStatus* status, AimtuneSolver* solver, int umf) {
  const char* line =
      "\naimtune_compute_tangentshifts: Matrix is singular. Perhaps non-contiguous image clusters "
      "exist which are disjoint from reference image.\n";
  if (status->qa && status->qa_stream != nullptr) std::fputs(line, status->qa_stream);
  std::fputs(line, stdout);
  umfpack_di_report_status(solver->control, umf);
  // Only a first pass may retry, which keeps a second singular matrix from looping. The matrix is
  // dropped so that the next pass starts from empty arrays, and code 1 keeps this outcome distinct
  // from kSolverFailed.
  if (aimtune_absolute_mode(files) && !solver->second_pass) {
    if (status->qa && status->qa_stream != nullptr) {
      std::fputs("\nGoing back and using frames which only have absolute point sources...\n",
                 status->qa_stream);
    }
    std::printf("Going back and using frames which only have absolute point sources...\n");
    release_matrix(solver);
    status->code = 1;
    return;
  }
  status->code = kSolverFailed;
}

// Sizes the arrays for all images, not just the solved ones. The reference and frames without a
// slot therefore read as zero shift and zero error.
void zero_results(int n, AimtuneSolution* s) {
  for (auto* v : {&s->theta, &s->x_shift, &s->y_shift, &s->err_theta, &s->err_x_shift,
                  &s->err_y_shift, &s->cov_xy}) {
    v->assign(static_cast<std::size_t>(n), 0.0);
  }
}

}  // namespace

void aimtune_compute_tangentshifts(const AimtuneImages& images, const AimtuneFiles& files,
                                   AimtuneSolution* solution, AimtuneMatch* match,
                                   AimtuneStatus* status, AimtuneSolver* solver) {
  if (aimtune_inherits_failure(status)) return;
  const int n = static_cast<int>(kAimtuneUnknownsPerFrame * solver->slot_frame.size());
  if (status->verbose) {
    std::printf(
        "aimtune_compute_tangentshifts: Solving for offsets in tangent reference plane "
        "using sparse solver...\n");
  }
  // The defaults overwrite the whole control array, so they must come before the two settings
  // below. At the default print level the control and info reports would print nothing.
  umfpack_di_defaults(solver->control);
  solver->control[UMFPACK_PRL] = 5;
  solver->control[UMFPACK_IRSTEP] = 10;
  // Runs before the factorisation because a disconnected group may still yield UMFPACK_OK with
  // meaningless shifts.
  if (!held_everywhere(images, *solution, *match, *solver)) {
    singular(files, status, solver, UMFPACK_WARNING_singular_matrix);
    return;
  }
  std::vector<double> x(static_cast<std::size_t>(n), 0.0);
  int umf = umfpack_di_symbolic(n, n, solver->Ap.data(), solver->Ai.data(), solver->Ax.data(),
                                solver->symbolic.out(), solver->control, solver->info);
  // Each stage needs the object made by the previous one, so the first status other than
  // UMFPACK_OK skips the rest and is judged below.
  if (umf == UMFPACK_OK) {
    umf = umfpack_di_numeric(solver->Ap.data(), solver->Ai.data(), solver->Ax.data(),
                             solver->symbolic.get(), solver->numeric.out(), solver->control,
                             solver->info);
  }
  if (umf == UMFPACK_OK) {
    umf = umfpack_di_solve(UMFPACK_A, solver->Ap.data(), solver->Ai.data(), solver->Ax.data(),
                           x.data(), solver->right_side.data(), solver->numeric.get(),
                           solver->control, solver->info);
  }
  // A solve can report success and still return infinities or NaN, which are handled as a singular
  // matrix. If an earlier stage failed, x is still all zeros and the status alone decides.
  bool finite = true;
  for (double v : x) finite = finite && std::isfinite(v);
  if (umf == UMFPACK_WARNING_singular_matrix || (umf == UMFPACK_OK && !finite)) {
    singular(files, status, solver, UMFPACK_WARNING_singular_matrix);
    return;
  }
  // Other failures, such as lack of memory, say nothing about how frames are connected, so they
  // never trigger the second pass.
  if (umf != UMFPACK_OK) {
    umfpack_di_report_status(solver->control, umf);
    status->code = kSolverFailed;
    return;
  }
  if (status->superverbose) {
    std::printf("\nMATRIX SOLVER DEFAULT PARAMETERS AND DIAGNOSTICS:\n");
    umfpack_di_report_control(solver->control);
    umfpack_di_report_info(solver->control, solver->info);
  }
  zero_results(images.image_count, solution);
  // Unknowns are stored in blocks by slot. With three unknowns per frame and slot_frame {2, 5},
  // x[3] to x[5] belong to image index 5.
  for (std::size_t s = 0; s < solver->slot_frame.size(); ++s) {
    const auto f = static_cast<std::size_t>(solver->slot_frame[s]);
    const std::size_t slot = kAimtuneUnknownsPerFrame * s;
    solution->theta[f] = x[slot + kAimtuneThetaUnknown];
    solution->x_shift[f] = x[slot + kAimtuneXShiftUnknown];
    solution->y_shift[f] = x[slot + kAimtuneYShiftUnknown];
  }
  if (!status->verbose) return;
  std::printf(
      "\nFinal offsets in reference frame of image number %d in list: Theta in degrees and "
      "shifts in pixel units of reference image:\n",
      solution->ref_index + 1);
  for (std::size_t i = 0; i < solution->theta.size(); ++i) {
    std::printf("aimtune_compute_tangentshifts: Image %zu: theta=%f, Xshift=%f, Yshift=%f\n", i + 1,
                solution->theta[i] * kRadToDeg, solution->x_shift[i], solution->y_shift[i]);
  }
}

// Needs the factors, slot_frame and zeroed arrays left by a successful
// aimtune_compute_tangentshifts. Solving against unit vector j yields column j of the inverse
// normal matrix, which is the covariance, without storing the full inverse.
void aimtune_compute_covariance(const AimtuneImages& images, AimtuneSolution* solution,
                                const AimtuneMatch&, AimtuneStatus* status, AimtuneSolver* solver) {
  if (aimtune_inherits_failure(status)) return;
  const std::size_t n = kAimtuneUnknownsPerFrame * solver->slot_frame.size();
  if (status->verbose) {
    std::printf(
        "aimtune_compute_covariance: Computing Error-Covariance matrix for all correlated "
        "images...\n");
  }
  AimtuneDumpFile dump(status->debug ? "covariance_matrix.txt" : "");
  if (dump.stream() != nullptr) {
    std::fprintf(dump.stream(),
                 "Error-covariance matrix in offsets for all *CORRELATED* images:\n");
    std::fprintf(dump.stream(), "(Format is CovA[col][row])\n");
  }
  // One factorisation serves every column; refinement steps change the
  // variances only in their last digits and cost ten times the solve.
  solver->control[UMFPACK_IRSTEP] = 0;
  std::vector<double> x(n), e(n, 0.0), error(n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    e[j] = 1.0;
    const int umf =
        umfpack_di_solve(UMFPACK_A, solver->Ap.data(), solver->Ai.data(), solver->Ax.data(),
                         x.data(), e.data(), solver->numeric.get(), solver->control, solver->info);
    // Cleared before the status check, so e is all zeros again whenever the next column sets its
    // own 1.
    e[j] = 0.0;
    if (umf != UMFPACK_OK) {
      umfpack_di_report_status(solver->control, umf);
      status->code = kSolverFailed;
      return;
    }
    // The diagonal element is the variance of unknown j and must be tested before the square root.
    // The err arrays are written only after the loop, so they keep their zeros on this return.
    if (x[j] < 0) {
      std::printf(
          "\naimtune_compute_covariance: *** Variance is negative; ill-conditioned matrix; "
          "solution will not be reliable; quitting...\n");
      status->code = kNegativeVariance;
      return;
    }
    error[j] = std::sqrt(x[j]);
    // The X shift's column holds the X-Y covariance in the Y shift's row.
    if (j % kAimtuneUnknownsPerFrame == kAimtuneXShiftUnknown) {
      solution->cov_xy[static_cast<std::size_t>(solver->slot_frame[j / kAimtuneUnknownsPerFrame])] =
          x[j + 1];
    }
    // Without a dump the condition fails at once and no column is walked. With one, n times n
    // lines are written, numbered from 1.
    for (std::size_t k = 0; dump.stream() != nullptr && k < n; ++k) {
      std::fprintf(dump.stream(), "CovA[%zu][%zu] = %f\n", j + 1, k + 1, x[k]);
    }
  }
  dump.finish();
  if (status->debug) {
    std::printf("aimtune_compute_covariance: I_Debug switch is set! See covariance_matrix.txt\n");
  }
  // error is in slot order, so it needs the same mapping to image indices as the shifts.
  for (std::size_t s = 0; s < solver->slot_frame.size(); ++s) {
    const auto f = static_cast<std::size_t>(solver->slot_frame[s]);
    const std::size_t slot = kAimtuneUnknownsPerFrame * s;
    solution->err_theta[f] = error[slot + kAimtuneThetaUnknown];
    solution->err_x_shift[f] = error[slot + kAimtuneXShiftUnknown];
    solution->err_y_shift[f] = error[slot + kAimtuneYShiftUnknown];
  }
  if (status->verbose) {
    std::printf(
        "\nUncertainties in offsets in reference frame of image number %d in list: Theta in "
        "degrees and shifts in pixel units of reference image:\n",
        solution->ref_index + 1);
    for (int i = 0; i < images.image_count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      std::printf(
          "aimtune_compute_covariance: Image %d: ERR_theta=%f, ERR_Xshift=%f, "
          "ERR_Yshift=%f, Cov(Xshift,Yshift)=%e\n",
          i + 1, solution->err_theta[k] * kRadToDeg, solution->err_x_shift[k],
          solution->err_y_shift[k], solution->cov_xy[k]);
    }
  }
  release_matrix(solver);
}
