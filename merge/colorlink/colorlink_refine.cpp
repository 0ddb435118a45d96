/*
 * Combines linked sources of several bands into single positions. position_refinement picks a
 * Refiner for the record layout, which walks the bands in order and lets each source with a link
 * into a later band start a merged source. Its linked members join one at a time through
 * do_pairwise_refinement, and complete() then turns the final variances into standard deviations.
 * The candidate cells are shared state: joining spends links, so the bands must be visited in
 * rising order. A failed matrix inverse stops the whole pass with 0, before the list is sorted.
 */
#include "merge/colorlink/colorlink_refine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "merge/colorlink/colorlink_messages.h"
#include "merge/colorlink/colorlink_settings.h"

namespace {

// Covariances may be negative, so the sign is carried over to the root: -0.04 gives -0.2.
double signed_root(double v) { return v < 0.0 ? -std::sqrt(-v) : std::sqrt(v); }

// The standard deviation of variance v, or SigMin with the counted warning
// when v is negative.
double checked_root(double v, char axis, int* counter, const char* during) {
  if (v >= 0.0) return std::sqrt(v);
  char text[160];
  std::snprintf(text, sizeof text, "Failed to calculate sqrt(%f) for %c axis during\n"
                "                      %s.\n", v, axis, during);
  colorlink_counted_warning(counter, &warning_flag_proc, text);
  return sig_min;
}

// These overloads give Refiner one set of names for both record layouts, whose id fields differ.
PositionEstimate estimate_of(const OrlixRecord& r) { return {r.x, r.y, r.var_x, r.var_y, r.cov_xy}; }
PositionEstimate estimate_of(const QuarnRecord& r) { return {r.x, r.y, r.var_x, r.var_y, r.cov_xy}; }
int id_of(const OrlixRecord& r) { return r.srcid; }
int id_of(const QuarnRecord& r) { return r.IDNum; }

// The last parameter only selects the overload by its type and is not read, so Refiner can pass a
// null pointer.
OrlixRecord& record(ColorlinkSources* s, int k, int b, const OrlixRecord*) { return s->orlix_at(k, b); }
QuarnRecord& record(ColorlinkSources* s, int k, int b, const QuarnRecord*) { return s->quarn_at(k, b); }
// Band numbers in messages: absolute for ORLIX, the band index for QUARN.
int band_number(int b, const OrlixRecord*) { return abs_band[b] + 1; }
int band_number(int b, const QuarnRecord*) { return b + 1; }

void trace_position(int band, int id, const PositionEstimate& p) {
  // Trace roots count their warnings in slots 6 and 7, apart from slots 4 and 5 that complete()
  // uses for the results.
  const double sx = checked_root(p.vxx, 'X', &neg_sqrt_count[6], "pair-wise refinement");
  const double sy = checked_root(p.vyy, 'Y', &neg_sqrt_count[7], "pair-wise refinement");
  std::printf("\nTRACE:  Band %d, IDNum %6d: POSRF.   (%8.2f %6.3f %8.2f %6.3f %7.3f)", band, id,
              p.x, sx, p.y, sy, signed_root(p.vxy));
}

void trace_refined(const PositionEstimate& p) {
  const double sx = checked_root(p.vxx, 'X', &neg_sqrt_count[6], "pair-wise refinement");
  const double sy = checked_root(p.vyy, 'Y', &neg_sqrt_count[7], "pair-wise refinement");
  std::printf("\nTRACE:   PAIRWISE REFINEMENT:          (%8.2f %6.3f %8.2f %6.3f %7.3f)", p.x, sx,
              p.y, sy, signed_root(p.vxy));
}

// The refinement of one band's record layout: seeds, members and the
// confusion characters they carry.
template <class Record>
class Refiner {
 public:
  Refiner(const ColorlinkTraceIds& trace, ColorlinkSources* s, MergeCandidateArray* cells,
          ColorlinkMerged* merged)
      : trace_(trace), s_(s), cells_(cells), merged_(merged), nother_(s->nbands - 1) {}

  int run() {
    std::string label;
    for (int b = 0; b < nother_; ++b) {
      print_band_label(b, &label);
      for (int k = 0; k < s_->nsrc[b]; ++k)
        if (seed(b, k) == 0) return 0;
    }
    const int last = nother_;
    // The last band has no later band to link to, so it starts no merged source. Links into
    // earlier bands are not cleared by this class, so a joined source still shows them here.
    for (int k = 0; k < s_->nsrc[last]; ++k)
      for (int o = 0; o < nother_; ++o)
        if (cells_->cell(o, last, k).cand[0] == kNoCandidate) confusion_flags(o, last, k, o);
    return 1;
  }

 private:
  Record& rec(int k, int b) { return record(s_, k, b, static_cast<const Record*>(nullptr)); }
  int band_no(int b) const { return band_number(b, static_cast<const Record*>(nullptr)); }

  // The label grows over the calls: with bands 1 to 3 it prints "1 & 2", then "1+2 & 3".
  void print_band_label(int b, std::string* label) {
    if (verbose_mode <= 1) return;
    *label += (b == 0 ? "Processing bands " : "+") + std::to_string(band_no(b));
    std::printf("\n      %s & %d\n", label->c_str(), band_no(b + 1));
  }

  // generate_confusion_flags: the characters of (b,k) toward first..last.
  void confusion_flags(int first, int b, int k, int last) {
    for (int o = first; o <= last; ++o) rec(k, b).cnf[o] = confusion_char(cells_->cell(o, b, k).count);
  }

  // The seed's own id decides first; failing that, the id of its nearest linked member in a later
  // band.
  bool traced(int b, int k) {
    if (trace_.id[b] == id_of(rec(k, b))) return true;
    for (int f = b; f < nother_; ++f) {
      const int m = cells_->cell(f, b, k).cand[0];
      if (m != kNoCandidate) return trace_.id[f + 1] == id_of(rec(m, f + 1));
    }
    return false;
  }

  // Source k of band b: the merged source it starts, or its characters.
  int seed(int b, int k) {
    int members[kColorlinkMaxBands];
    // Indexed by band less one, unlike MergedSource::member, which is indexed by band.
    std::fill(members, members + kColorlinkMaxBands, kNoMember);
    bool trace = false;
    for (int o = b; o < nother_; ++o) {
      const int e = cells_->cell(o, b, k).cand[0];
      if (e == kNoCandidate) {
        // The first pass also covers the earlier bands, which this loop does not visit: for b = 2
        // it writes characters 0 to 2, and the next unlinked pass writes character 3 alone.
        confusion_flags(b > 0 && o == b ? 0 : o, b, k, o);
        continue;
      }
      trace = trace || traced(b, k);
      // Added before the first join, because join() and complete() write to the last element of
      // the list.
      merged_->list.emplace_back();
      PositionEstimate est;
      if (join(true, b, k, o, e, members, &est, trace) == 0) return 0;
      for (int f = o + 1; f < nother_; ++f) {
        const int m = cells_->cell(f, b, k).cand[0];
        if (m != kNoCandidate && join(false, b, k, f, m, members, &est, trace) == 0) return 0;
      }
      complete(est);
      // The inner loop has already taken up the remaining later links, so going on would start a
      // second merged source from the same seed.
      break;
    }
    if (trace) std::printf("\n");
    return 1;
  }

  // Each band owns a run of nother_ characters: with three bands, band 1 starts at index 2. Seven
  // bands need 7 * 6 = 42, which fills cnf up to its terminator.
  void set_chars(MergedSource* m, int band, int k) {
    for (int o = 0; o < nother_; ++o)
      m->cnf[nother_ * band + o] = confusion_char(cells_->cell(o, band, k).count);
  }

  // refinement_engine: member e of band c = o + 1 joins seed (b,k).
  int join(bool first, int b, int k, int o, int e, int* members, PositionEstimate* est,
           bool trace) {
    // The cell index skips the source's own band, and join() is called only with o >= b, so index
    // o stands for band o + 1.
    const int c = o + 1;
    // Members must join in rising band order, so that the intermediate ones are known when their
    // links are spent. With a seed in band 0 and members in bands 1 and 2, joining band 2 clears
    // the band 1 member's link, and that member starts no merged source of its own later.
    members[o] = e;
    if (first) *est = estimate_of(rec(k, b));
    // Done before any record, cell or merged member is marked, so a failure leaves those as they
    // were.
    if (do_pairwise_refinement(est, estimate_of(rec(e, c))) == 0) return 0;
    if (trace) {
      if (first) trace_position(band_no(b), id_of(rec(k, b)), estimate_of(rec(k, b)));
      trace_position(band_no(c), id_of(rec(e, c)), estimate_of(rec(e, c)));
      trace_refined(*est);
    }
    ++merged_->absorbed;
    MergedSource& m = merged_->list.back();
    if (first) {
      m.member[b] = k;
      rec(k, b).merged = 1;
      set_chars(&m, b, k);
    } else {
      // An intermediate member's own link into c is spent on this source.
      for (int mid = b + 1; mid < c; ++mid)
        if (members[mid - 1] != kNoMember) cells_->cell(o, mid, members[mid - 1]).cand[0] = kNoCandidate;
    }
    m.member[c] = e;
    rec(e, c).merged = 1;
    set_chars(&m, c, e);
    // Only the candidate is cleared. The count stays, because the confusion characters are still
    // derived from it.
    cells_->cell(o, b, k).cand[0] = kNoCandidate;
    return 1;
  }

  // The estimate stays in variances until the last member has joined, since the weighting needs
  // them in that form.
  void complete(const PositionEstimate& est) {
    MergedSource& m = merged_->list.back();
    m.x = est.x;
    m.y = est.y;
    m.sigma_x = checked_root(est.vxx, 'X', &neg_sqrt_count[4], "position refinement");
    m.sigma_y = checked_root(est.vyy, 'Y', &neg_sqrt_count[5], "position refinement");
    m.sigma_xy = signed_root(est.vxy);
  }

  const ColorlinkTraceIds& trace_;
  ColorlinkSources* s_;
  MergeCandidateArray* cells_;
  ColorlinkMerged* merged_;
  const int nother_;
};

}  // namespace

char confusion_char(int count) { return count >= 10 ? 'X' : static_cast<char>('0' + count); }

int calc_inv(double vxx, double vyy, double vxy, double* ixx, double* iyy, double* ixy) {
  const double det = vxx * vyy - vxy * vxy;
  // The outputs are left unwritten on this path, so callers must check the result before using
  // them.
  if (epsilon >= det) {
    ++div_by_zero_count[2];
    if (div_by_zero_count[2] <= max_warning_count) {
      std::printf(
          "\n* * * E R R O R:  Unexpected determinant (less than EPSILON) encountered"
          "\n                  during position refinement -"
          "\n                  x_pos_err = %g     y_pos_err = %g"
          "\n                  xy_corr_pos_err = %g"
          "\n                  determ = %g"
          "\n                  ABORTING.\n",
          vxx, vyy, vxy, det);
      if (div_by_zero_count[2] == max_warning_count)
        std::printf("\n* * * A D V I S O R Y:  Last time this specific WARNING is printed.\n");
    }
    return 0;
  }
  *ixx = vyy / det;
  *iyy = vxx / det;
  *ixy = -vxy / det;
  return 1;
}

// Works by adding inverse covariances. With no covariance and the same variances on both axes, x =
// 10 of variance 1 and x = 13 of variance 2 give weights 1 and 0.5, a sum of 16.5 and a new
// variance of 1 / 1.5, hence x = 11.
int do_pairwise_refinement(PositionEstimate* est, const PositionEstimate& other) {
  double axx, ayy, axy, bxx, byy, bxy, vxx, vyy, vxy;
  if (calc_inv(est->vxx, est->vyy, est->vxy, &axx, &ayy, &axy) == 0) return 0;
  if (calc_inv(other.vxx, other.vyy, other.vxy, &bxx, &byy, &bxy) == 0) return 0;
  // This can fail even when both inverses succeeded: very large variances give tiny inverses,
  // whose summed determinant may not exceed epsilon.
  if (calc_inv(axx + bxx, ayy + byy, axy + bxy, &vxx, &vyy, &vxy) == 0) return 0;
  // Both sums read the old position, so they must be complete before est is overwritten.
  const double bx = axx * est->x + axy * est->y + bxx * other.x + bxy * other.y;
  const double by = axy * est->x + ayy * est->y + bxy * other.x + byy * other.y;
  *est = {vxx * bx + vxy * by, vxy * bx + vyy * by, vxx, vyy, vxy};
  return 1;
}

void sort_merged_sources(std::vector<MergedSource>* list) {
  // The keys with their build order: sorting the pairs keeps equal keys in
  // that order, and only the small pairs move until the records are placed.
  std::vector<std::pair<double, std::size_t>> order(list->size());
  for (std::size_t k = 0; k < order.size(); ++k)
    order[k] = {long_axis == 0 ? (*list)[k].x : (*list)[k].y, k};
  // Coordinates 5, 3, 5 become the pairs (3,1), (5,0), (5,2), so the index settles ties without a
  // stable sort.
  std::sort(order.begin(), order.end());
  std::vector<MergedSource> sorted;
  sorted.reserve(list->size());
  for (const auto& key : order) sorted.push_back((*list)[key.second]);
  list->swap(sorted);
}

int position_refinement(const ColorlinkTraceIds& trace, ColorlinkSources* sources,
                        MergeCandidateArray* cells, ColorlinkMerged* merged) {
  if (verbose_mode > 0) std::printf("\n   Perform position refinement.\n");
  merged->list.clear();
  merged->absorbed = 0;
  const int built = project == 2 ? Refiner<QuarnRecord>(trace, sources, cells, merged).run()
                                 : Refiner<OrlixRecord>(trace, sources, cells, merged).run();
  if (built == 0) return 0;
  sort_merged_sources(&merged->list);
  return 1;
}
