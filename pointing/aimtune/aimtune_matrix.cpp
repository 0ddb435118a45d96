// A-priori weights and the normal equations of the twist and shifts of
// every unknown frame, in compressed-column form.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "pointing/aimtune/aimtune_solution.h"

namespace {

// Builds the weighted least-squares system for a small twist and two shifts of each unknown frame.
// The weights come first, turning pointing uncertainties into inverse variances in the reference
// frame's pixels and in radians. The matrix step then picks the unknown frames, numbers them as
// slots, sums over the matches of each pair and stores the result by columns. Slot k owns unknowns
// 3k (twist), 3k + 1 (x shift) and 3k + 2 (y shift) in the matrix and the right side alike. Status
// code 1 on entry selects a second pass restricted to frames paired with the reference.
constexpr double kDegToRad = 0.017453292519943295;
constexpr int kNoAbsoluteFrames = 0x230025;

// The sums of one accepted pair's matches that the term functions use;
// u = y - cy and v = x - cx on each side, with its frame's reference point.
struct PairSums {
  double uu_a = 0, uu_b = 0;   // sum u^2/Vx + v^2/Vy, side A and side B
  double u_a = 0, u_b = 0;     // sum u/Vx
  double v_a = 0, v_b = 0;     // sum v/Vy
  double inv_x = 0, inv_y = 0; // sum 1/Vx, sum 1/Vy
  double cross = 0;            // sum uA uB/Vx + vA vB/Vy
  // Right-side terms: psia for the twist of either side, psib and psic for the x and y shifts of
  // side A. The shift terms of side B are the negatives of these and are not stored.
  double psia_a = 0, psia_b = 0, psib_a = 0, psic_a = 0;
};

// The sums follow the small-angle model x' = x - twist * u + X and y' = y + twist * v + Y,
// minimizing the weighted squared differences between the two sides. One match with xa = 10, xb =
// 12, dxa = 0.3 and dxb = 0.4 has Vx = 0.25, so inv_x is 4 and psib_a is 8. With B fixed, no twist
// and no prior, A shifts by 8 / 4 = 2, onto B.
PairSums pair_sums(const AimtuneSolution& s, const AimtuneMatch& m, std::size_t p) {
  PairSums out;
  const auto a = static_cast<std::size_t>(m.pair_a[p]), b = static_cast<std::size_t>(m.pair_b[p]);
  // Both bounds are inclusive and must be set before the matrix is built.
  for (int j = m.pair_first[p]; j <= m.pair_last[p]; ++j) {
    const auto h = static_cast<std::size_t>(j);
    // The variance of a difference is the sum of the two variances. It must be above zero, since
    // the terms below divide by it.
    const double vx = m.dxa[h] * m.dxa[h] + m.dxb[h] * m.dxb[h];
    const double vy = m.dya[h] * m.dya[h] + m.dyb[h] * m.dyb[h];
    const double ua = m.ya[h] - s.crval_y[a], va = m.xa[h] - s.crval_x[a];
    const double ub = m.yb[h] - s.crval_y[b], vb = m.xb[h] - s.crval_x[b];
    out.uu_a += ua * ua / vx + va * va / vy;
    out.uu_b += ub * ub / vx + vb * vb / vy;
    out.u_a += ua / vx, out.u_b += ub / vx;
    out.v_a += va / vy, out.v_b += vb / vy;
    out.inv_x += 1 / vx, out.inv_y += 1 / vy;
    out.cross += ua * ub / vx + va * vb / vy;
    out.psia_a -= ua * (m.xb[h] - m.xa[h]) / vx + va * (m.ya[h] - m.yb[h]) / vy;
    out.psia_b -= ub * (m.xa[h] - m.xb[h]) / vx + vb * (m.yb[h] - m.ya[h]) / vy;
    out.psib_a -= (m.xa[h] - m.xb[h]) / vx;
    out.psic_a -= (m.ya[h] - m.yb[h]) / vy;
  }
  return out;
}

// The unknown frames of this pass, in increasing image order.
bool choose_unknowns(const AimtuneImages& images, const AimtuneSolution& s, AimtuneMatch* m,
                     AimtuneStatus* status, AimtuneSolver* solver) {
  solver->slot_frame.clear();
  if (!solver->second_pass) {
    for (int i = 0; i < images.image_count; ++i) {
      // The reference is held fixed to anchor the solution: without a fixed frame or priors, all
      // frames could shift together and leave the differences unchanged.
      if (i != s.ref_index && m->correlated_flag[static_cast<std::size_t>(i)] == "T") {
        solver->slot_frame.push_back(i);
      }
    }
    return true;
  }
  int n = 0;
  // The comparison adds 0 or 1, so n counts images and not sources. This pass takes the last image
  // as the reference, which is left out here and added back as the + 1 in ncorrelated.
  for (int i = 0; i < images.image_count - 1; ++i) n += m->nastrom[static_cast<std::size_t>(i)] > 0;
  m->ncorrelated = n + 1;
  m->nrefined = n;
  m->percent_refined = static_cast<float>(n) / static_cast<float>(images.image_count - 1) * 100.0f;
  const char* line =
      "\naimtune_compute_matrix: Number of images found correlated only with \"absolute\" reference "
      "in 2nd pass computation (number ultimately refined) = %d (%4.1f%% of total)\n";
  if (status->qa && status->qa_stream != nullptr) {
    std::fprintf(status->qa_stream, line, n, static_cast<double>(m->percent_refined));
  }
  std::printf(line, n, static_cast<double>(m->percent_refined));
  if (n == 0) {
    std::printf("aimtune_compute_matrix: NO images found correlated with reference, aborting...\n");
    status->code = kNoAbsoluteFrames;
    return false;
  }
  for (int p = 0; p < m->npairs; ++p) {
    const auto k = static_cast<std::size_t>(p);
    // Side b is the one to test, because pairs are stored with the lower image index first and the
    // reference is the last image.
    if (m->pair_b[k] == s.ref_index) solver->slot_frame.push_back(m->pair_a[k]);
  }
  // The order matters twice: unique removes only neighbouring duplicates, and the binary search
  // below needs sorted frames.
  std::sort(solver->slot_frame.begin(), solver->slot_frame.end());
  solver->slot_frame.erase(std::unique(solver->slot_frame.begin(), solver->slot_frame.end()),
                           solver->slot_frame.end());
  // Frames this pass leaves out are not refined.
  for (int i = 0; i < images.image_count - 1; ++i) {
    const bool kept = std::binary_search(solver->slot_frame.begin(), solver->slot_frame.end(), i);
    if (!kept) m->correlated_flag[static_cast<std::size_t>(i)] = "F";
  }
  // Code 1 was the request for this pass, and 0 marks it as served.
  status->code = 0;
  return true;
}

// One 3x3 block of the matrix: entries by (row unknown, column unknown).
using Column = std::map<int, double>;

// A new row starts at 0, so the contributions of several pairs add up in one entry. The map keeps
// rows in ascending order, which carries over to the compressed columns.
void add(std::vector<Column>* columns, int row, int col, double value) {
  (*columns)[static_cast<std::size_t>(col)][row] += value;
}

// Assembles the columns: for each accepted pair, the diagonal blocks of its
// unknown frames and, when both are unknown, their coupling blocks.
std::vector<Column> assemble(const AimtuneImages& images, const AimtuneSolution& s,
                             const AimtuneMatch& m, const AimtuneSolver& solver) {
  const std::size_t u = solver.slot_frame.size();
  // The value -1 marks a frame that is not solved for, such as the reference.
  std::vector<int> slot_of(static_cast<std::size_t>(images.image_count), -1);
  for (std::size_t k = 0; k < u; ++k) slot_of[static_cast<std::size_t>(solver.slot_frame[k])] = static_cast<int>(k);
  std::vector<Column> columns(3 * u);
  for (int p = 0; p < m.npairs; ++p) {
    const auto q = static_cast<std::size_t>(p);
    const PairSums ps = pair_sums(s, m, q);
    const int fa = m.pair_a[q], fb = m.pair_b[q];
    const int sa = slot_of[static_cast<std::size_t>(fa)], sb = slot_of[static_cast<std::size_t>(fb)];
    for (int side = 0; side < 2; ++side) {
      const int k = side == 0 ? sa : sb;
      // A fixed frame gets no rows or columns. Its positions still act on the other frame through
      // the differences in pair_sums.
      if (k < 0) continue;
      const auto f = static_cast<std::size_t>(side == 0 ? fa : fb);
      const double uu = side == 0 ? ps.uu_a : ps.uu_b;
      const double su = side == 0 ? ps.u_a : ps.u_b, sv = side == 0 ? ps.v_a : ps.v_b;
      const int t = 3 * k, x = t + 1, y = t + 2;
      // The x and y shifts of a frame do not mix, so a diagonal block has seven of its nine
      // possible entries. Entries on both sides of the diagonal are written, because the matrix is
      // stored in full and not as a triangle.
      add(&columns, t, t, uu + solver.weight_t[f]);                // Athetam
      add(&columns, x, t, -su), add(&columns, t, x, -su);           // Bthetam, AXm
      add(&columns, y, t, sv), add(&columns, t, y, sv);             // Cthetam, AYm
      add(&columns, x, x, ps.inv_x + solver.weight_x[f]);           // BXm
      add(&columns, y, y, ps.inv_y + solver.weight_y[f]);           // CYm
    }
    if (sa < 0 || sb < 0) continue;
    // The two rounds write the block (A, B) and its mirror (B, A). Signs are opposite to those in
    // the diagonal blocks, because the two frames enter the difference with opposite signs: an
    // inv_x of 4 adds 4 to the x-shift diagonal of each frame and -4 to the entries that couple
    // them.
    for (int side = 0; side < 2; ++side) {  // row frame F, column frame G
      const int kf = side == 0 ? sa : sb, kg = side == 0 ? sb : sa;
      const double ug = side == 0 ? ps.u_b : ps.u_a, vg = side == 0 ? ps.v_b : ps.v_a;
      const double uf = side == 0 ? ps.u_a : ps.u_b, vf = side == 0 ? ps.v_a : ps.v_b;
      const int tf = 3 * kf, tg = 3 * kg;
      add(&columns, tf, tg, -ps.cross);                             // Athetan
      add(&columns, tf + 1, tg, ug);                                // Bthetan
      add(&columns, tf + 2, tg, -vg);                               // Cthetan
      add(&columns, tf, tg + 1, uf);                                // AXn
      add(&columns, tf + 1, tg + 1, -ps.inv_x);                     // BXn
      add(&columns, tf, tg + 2, -vf);                               // AYn
      add(&columns, tf + 2, tg + 2, -ps.inv_y);                     // CYn
    }
  }
  return columns;
}

// Slots come from slot_frame as in assemble, so the rows agree with the matrix. The priors add
// nothing here, since they pull twist and shifts towards zero.
std::vector<double> right_side(const AimtuneImages& images, const AimtuneSolution& s,
                               const AimtuneMatch& m, const AimtuneSolver& solver) {
  std::vector<double> rhs(3 * solver.slot_frame.size(), 0.0);
  std::vector<int> slot_of(static_cast<std::size_t>(images.image_count), -1);
  for (std::size_t k = 0; k < solver.slot_frame.size(); ++k) slot_of[static_cast<std::size_t>(solver.slot_frame[k])] = static_cast<int>(k);
  for (int p = 0; p < m.npairs; ++p) {
    const auto q = static_cast<std::size_t>(p);
    const PairSums ps = pair_sums(s, m, q);
    const int sa = slot_of[static_cast<std::size_t>(m.pair_a[q])];
    const int sb = slot_of[static_cast<std::size_t>(m.pair_b[q])];
    if (sa >= 0) {
      rhs[3 * static_cast<std::size_t>(sa)] += ps.psia_a;
      rhs[3 * static_cast<std::size_t>(sa) + 1] += ps.psib_a;
      rhs[3 * static_cast<std::size_t>(sa) + 2] += ps.psic_a;
    }
    if (sb >= 0) {
      rhs[3 * static_cast<std::size_t>(sb)] += ps.psia_b;
      // Seen from side B the difference changes sign, so a shift term of 8 for A is -8 for B. The
      // twist needs its own sum psia_b, because B's offsets are taken from its own reference
      // point.
      rhs[3 * static_cast<std::size_t>(sb) + 1] -= ps.psib_a;
      rhs[3 * static_cast<std::size_t>(sb) + 2] -= ps.psic_a;
    }
  }
  return rhs;
}

// A coefficient line holds a value and its row; the column starts are in the third file, which has
// one line more than there are columns. A file without a stream is skipped by its loop condition.
void write_matrix_files(const AimtuneSolver& solver) {
  AimtuneDumpFile coeffs("aimtune_matrix_coeffs.txt");
  AimtuneDumpFile rhs("aimtune_RHS_coeffs.txt");
  AimtuneDumpFile colstr("aimtune_colstr_array.txt");
  for (std::size_t e = 0; coeffs.stream() != nullptr && e < solver.Ax.size(); ++e) {
    std::fprintf(coeffs.stream(), "%15.10f    %d\n", solver.Ax[e], solver.Ai[e]);
  }
  for (std::size_t e = 0; rhs.stream() != nullptr && e < solver.right_side.size(); ++e) {
    std::fprintf(rhs.stream(), "%15.10f\n", solver.right_side[e]);
  }
  for (std::size_t e = 0; colstr.stream() != nullptr && e < solver.Ap.size(); ++e) {
    std::fprintf(colstr.stream(), "%d\n", solver.Ap[e]);
  }
  coeffs.finish();
  rhs.finish();
  colstr.finish();
  std::printf("\naimtune_compute_matrix: I_Debug switch is set! See:\n");
  std::printf("aimtune_matrix_coeffs.txt,aimtune_RHS_coeffs.txt\n");
  std::printf("and aimtune_colstr_array.txt\n");
}

}  // namespace

// Must run before the matrix step, which reads the three weight arrays by frame number. A weight
// of 0 means that the frame has no prior for that unknown.
void aimtune_apriori_weights(const AimtuneParams& params, AimtuneImages* images,
                             const AimtuneFiles& files, const AimtuneSolution& solution,
                             AimtuneSolver* solver, AimtuneStatus* status) {
  if (aimtune_inherits_failure(status)) return;
  const int inputs = images->image_count - (aimtune_absolute_mode(files) ? 1 : 0);
  const WorldCoor* ref = aimtune_ref_wcs(solution);
  const double c = std::cos(ref->rot * kDegToRad), s = std::sin(ref->rot * kDegToRad);
  const double floor = params.min_tolerable_apriori_uncert;
  const double syst = params.apriori_syst_unc / 3600.0;
  solver->weight_x.assign(static_cast<std::size_t>(inputs), 0.0);
  solver->weight_y.assign(static_cast<std::size_t>(inputs), 0.0);
  solver->weight_t.assign(static_cast<std::size_t>(inputs), 0.0);
  if (status->verbose) {
    std::printf("\naimtune_apriori_weights: Computing apriori inverse-%s\n",
                "variance weights in reference frame from observed uncertainties...");
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(inputs); ++i) {
    double* unc[3] = {&images->crder1[i], &images->crder2[i], &images->uncrtpa[i]};
    for (double* u : unc) {
      // The floor is in arcsec and the uncertainties are in degrees: a floor of 0.36 lifts a
      // smaller value to 0.0001 deg. Zero is not lifted, because the next test takes it as no
      // uncertainty given.
      if (params.use_apriori_unc == 1 && *u > 0 && *u * 3600.0 < floor) *u = floor / 3600.0;
    }
    // One zero among the three switches off the whole prior of the image, so its weights stay at
    // the 0 assigned above unless the twist is overridden below.
    if (*unc[0] != 0 && *unc[1] != 0 && *unc[2] != 0 && params.use_apriori_unc != 0) {
      // The systematic part is added to the stored values of the image, so a second call would add
      // it again. It goes into the two position errors and not into the twist.
      const double a = images->crder1[i] += syst;
      const double b = images->crder2[i] += syst;
      // Turns the two axis errors into the axes of the reference frame; when a and b are equal the
      // rotation changes nothing. With a = b = 0.001 deg and pixels of 0.0005 deg, sigma is 2
      // pixels and the weight 1 / 4 = 0.25.
      const double sigma_x = std::sqrt(a * a * c * c + b * b * s * s);
      const double sigma_y = std::sqrt(a * a * s * s + b * b * c * c);
      solver->weight_x[i] = 1 / std::pow(sigma_x / std::fabs(ref->xinc), 2);
      solver->weight_y[i] = 1 / std::pow(sigma_y / std::fabs(ref->yinc), 2);
      solver->weight_t[i] = 1 / std::pow(images->uncrtpa[i] * kDegToRad, 2);
    }
    // Such a large diagonal term drives the solved twist to practically zero, while the layout of
    // three unknowns per frame stays as it is. It replaces a weight computed above and applies
    // without a prior too.
    if (params.only_refine_xy_translations == 1) solver->weight_t[i] = 1e40;
    if (status->verbose) {
      std::printf("aimtune_apriori_weights: Img %zu: %s = %f, %s = %f, %s= %f\n", i + 1, "Weight_X",
                  solver->weight_x[i], "Weight_Y", solver->weight_y[i], "Weight_T",
                  solver->weight_t[i]);
    }
  }
  // The GRF frame has no prior.
  solver->weight_x.resize(static_cast<std::size_t>(images->image_count), 0.0);
  // In absolute mode this adds the slot of the last image, so that the weights can be indexed by
  // any frame; in relative mode the size does not change.
  solver->weight_y.resize(static_cast<std::size_t>(images->image_count), 0.0);
  solver->weight_t.resize(static_cast<std::size_t>(images->image_count), 0.0);
}

void aimtune_compute_matrix(const AimtuneImages& images, const AimtuneFiles&,
                            const AimtuneSolution& solution, AimtuneMatch* match,
                            AimtuneStatus* status, AimtuneSolver* solver) {
  // Code 1 is let through because it requests the second pass; other nonzero codes stop here.
  if (status->code != 0 && status->code != 1) return;
  solver->second_pass = status->code == 1;
  if (!choose_unknowns(images, solution, match, status, solver)) return;
  if (status->verbose) std::printf("aimtune_compute_matrix: Computing matrix coefficients...\n");
  const std::vector<Column> columns = assemble(images, solution, *match, *solver);
  // The arrays are reset so that a second pass does not append to the first. Column c occupies
  // entries Ap[c] to Ap[c + 1] - 1: a single unknown frame with no zero sums has columns of 3, 2
  // and 2 entries, and Ap becomes 0, 3, 5, 7.
  solver->Ap.assign(1, 0);
  solver->Ai.clear();
  solver->Ax.clear();
  for (const Column& column : columns) {
    for (const auto& [row, value] : column) {
      if (value == 0) continue;  // a NaN is kept
      solver->Ai.push_back(row);
      solver->Ax.push_back(value);
    }
    // This is pushed for an empty column as well, so Ap always ends with one entry more than there
    // are columns.
    solver->Ap.push_back(static_cast<int>(solver->Ax.size()));
  }
  solver->right_side = right_side(images, solution, *match, *solver);
  const double u = static_cast<double>(solver->slot_frame.size());
  // Stored entries as a percentage of the full square: two unknown frames without a common pair
  // give at most 14 of 36, or 38.9, and with one at most 28 of 36, or 77.8. Since a 3x3 block has
  // at most seven entries, 77.8 is also the upper limit.
  const double fill = 100 - (9 * u * u - static_cast<double>(solver->Ax.size())) / (9 * u * u) * 100;
  const char* line =
      "aimtune_compute_matrix: Fraction of non-zero elements in coefficient matrix (measures the "
      "degree to which all images mutually overlap) = %4.1f%%\n";
  if (status->qa && status->qa_stream != nullptr) {
    std::fprintf(status->qa_stream, " \n");
    std::fprintf(status->qa_stream, line, fill);
  }
  if (status->verbose) {
    std::printf("\n");
    std::printf(line, fill);
  }
  if (status->debug) write_matrix_files(*solver);
}
