#include "merge/colorlink/colorlink_rejection.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <new>

#include "merge/colorlink/colorlink_chisq.h"
#include "merge/colorlink/colorlink_dump.h"
#include "merge/colorlink/colorlink_excess.h"

namespace {

constexpr int kNoBand = -1;

// One rejection: the group of a linked pair with differing combinations.
struct RejectionGroup {
  const ColorlinkSources& s;
  const ColorlinkBpru& bpru;
  MergeCandidateArray* cells;
  SpectralCombArray* comb;
  bool traced = false;
  int member[kColorlinkMaxBands] = {};
  int mask = 0;
  int full = 0;

  MergeCandidate& cell_into(int b, int k, int c) const {
    return cells->cell(other_band_index(b, c), b, k);
  }
  int member_comb(int h) const { return comb->at(member[h], h); }
  PositionView position(int b, int k) const {
    return s.quarn.empty() ? position_of(s.orlix_at(k, b)) : position_of(s.quarn_at(k, b));
  }
};

// identify_sources: the members that (band, source) links to in the bands
// of `bands`, added to the group.
void identify_sources(RejectionGroup* g, int band, int source, int bands) {
  for (int p = 0; p < g->s.nbands; ++p) {
    if ((bands & (1 << p)) == 0) continue;
    g->member[p] = g->cell_into(band, source, p).cand[0];
    g->mask |= 1 << p;
  }
}

// traverse_chain: the members' links into bands not yet in the group,
// followed until the group is full or nothing new is reached. The mask
// keeps a band's member the one the first path found; the depth is bounded
// by the number of bands, since each call goes deeper only with new bands.
void traverse_chain(RejectionGroup* g, int band1, int band2) {
  for (int i = 0; i < g->s.nbands; ++i) {
    if (i == band1 || i == band2 || g->member[i] == kNoCandidate) continue;
    const int f = g->member_comb(i) & ~g->mask;
    if (f == 0) continue;
    identify_sources(g, i, g->member[i], f);
    if (g->mask == g->full) return;
    for (std::size_t bit = std::bitset<32>(static_cast<unsigned>(f)).count(); bit > 0; --bit)
      traverse_chain(g, i, kNoBand);
  }
}

// link_two_point_sources: (b1,s1) takes s2 as its link into b2.
int link_two_point_sources(RejectionGroup* g, int b1, int b2, int s1, int s2, float chisq,
                           float pschisq) {
  MergeCandidate* cell = &g->cell_into(b1, s1, b2);
  if (add_merge_candidate(s2, chisq, pschisq, 0, cell) == 0) return 0;
  ++cell->count;
  g->comb->at(s1, b1) |= 1 << b2;
  return 1;
}

// A missing link of the group between (h,m) and (p,u), tested under the
// looser limits: chisq when neither cell had candidates, else pschisq.
int link_if_within(RejectionGroup* g, int h, int p) {
  const int m = g->member[h], u = g->member[p];
  float chisq = 0.0f, pschisq = 0.0f;
  calculate_chi_squared(abs_band[h], abs_band[p], &g->bpru, g->position(h, m), g->position(p, u),
                        &chisq, &pschisq);
  const int sum = g->cell_into(h, m, p).count + g->cell_into(p, u, h).count;
  const bool within = sum == 0 ? looser_threshold[0] > chisq : looser_threshold[1] > pschisq;
  if (g->traced)
    std::printf("\nTRACE:  Band %d-%d                     (%8.2f %8.2f)", abs_band[h] + 1,
                abs_band[p] + 1, chisq, pschisq);
  if (!within) return 1;
  if (link_two_point_sources(g, h, p, m, u, chisq, pschisq) == 0 ||
      link_two_point_sources(g, p, h, u, m, chisq, pschisq) == 0)
    return 0;
  if (g->traced)
    std::printf("  PASS: link %d & %d\n", colorlink_srcid(g->s, h, m), colorlink_srcid(g->s, p, u));
  return 1;
}

// The sum over a member's links of chisq[0] (a cell of one candidate) or
// pschisq[0].
double link_sum(const RejectionGroup& g, int j) {
  double sum = 0.0;
  for (int o = 0; o < g.s.nbands - 1; ++o) {
    const MergeCandidate& cell = g.cells->cell(o, j, g.member[j]);
    if (cell.cand[0] == kNoCandidate) continue;
    sum += cell.count == 1 ? cell.chisq[0] : cell.pschisq[0];
  }
  return sum;
}

// sever_weakest_link: the member of fewest bands (then the largest sum,
// the first of equals) leaves the group with all its links.
void sever_weakest_link(RejectionGroup* g) {
  int fewest = kColorlinkMaxBands + 1;
  for (int j = 0; j < g->s.nbands; ++j)
    if (g->member[j] != kNoCandidate)
      fewest = std::min(fewest, static_cast<int>(std::bitset<32>(g->member_comb(j)).count()));
  int e = kNoBand;
  double largest = kNoChiSquare;
  for (int j = 0; j < g->s.nbands; ++j) {
    if (g->member[j] == kNoCandidate ||
        static_cast<int>(std::bitset<32>(g->member_comb(j)).count()) != fewest)
      continue;
    const double sum = link_sum(*g, j);
    if (e == kNoBand || sum > largest) {
      largest = sum;
      e = j;
    }
  }
  const int s = g->member[e];
  g->mask &= ~(1 << e);
  for (int o = 0; o < g->s.nbands - 1; ++o) {
    MergeCandidate& cell = g->cells->cell(o, e, s);
    if (cell.cand[0] == kNoCandidate) continue;
    // The link's far end is member[c]: the group has one source per band.
    const int c = band_of_other_index(e, o);
    const int far = cell.cand[0];
    cell.cand[0] = kNoCandidate;
    g->comb->at(s, e) &= ~(1 << c);
    g->cell_into(c, far, e).cand[0] = kNoCandidate;
    g->comb->at(far, c) &= ~(1 << e);
  }
  g->member[e] = kNoCandidate;
  if (g->traced) std::printf("  FAIL: sever %d\n", colorlink_srcid(g->s, e, s));
}

// link_or_sever: the group's missing links tried, then its weakest members
// removed while a member's combination differs from the group's.
int link_or_sever(RejectionGroup* g) {
  for (int h = 0; h < g->s.nbands; ++h) {
    if (g->member[h] == kNoCandidate) continue;
    for (int p = 0; p < g->s.nbands; ++p) {
      const int differ = (g->member_comb(h) ^ g->mask) & (1 << p);
      if (differ == 0 || g->member[p] == kNoCandidate) continue;
      if (link_if_within(g, h, p) == 0) return 0;
    }
  }
  for (int h = 0; h < g->s.nbands; ++h)
    if (g->member[h] != kNoCandidate && g->member_comb(h) != g->mask) sever_weakest_link(g);
  return 1;
}

// analyze_chain: the group of the pair (b,i)-(j,index), its members found
// through both ends and the chains beyond.
int analyze_chain(RejectionGroup* g, int b, int i, int j, int index) {
  for (int& m : g->member) m = kNoCandidate;
  g->member[b] = i;
  g->member[j] = index;
  g->mask = (1 << b) | (1 << j);
  const int rest_b = g->comb->at(i, b) & ~g->mask;
  if (rest_b != 0) identify_sources(g, b, i, rest_b);
  const int rest_j = g->comb->at(index, j) & ~g->mask;
  if (rest_j != 0) identify_sources(g, j, index, rest_j);
  traverse_chain(g, b, j);
  return link_or_sever(g);
}

bool traced_source(const ColorlinkSources& s, const ColorlinkTraceIds& trace, int b, int k) {
  return trace.id[b] != 0 && trace.id[b] == colorlink_srcid(s, b, k);
}

void print_lrej(const ColorlinkSources& s, int b, int k, int comb) {
  std::printf("\nTRACE:  Band %d, IDNum %6d: LREJ.  (%3d)", abs_band[b] + 1,
              colorlink_srcid(s, b, k), comb);
}

// linkage_rejection_check: every linked pair (b,i)-(j,index), j > b, whose
// combinations differ is analysed.
int linkage_rejection_check(RejectionGroup* g, const ColorlinkTraceIds& trace) {
  const ColorlinkSources& s = g->s;
  if (verbose_mode > 1) std::printf("\n      Check for linkage rejection.\n");
  for (int b = 0; b < s.nbands - 1; ++b) {
    for (int i = 0; i < s.nsrc[b]; ++i) {
      int c = g->comb->at(i, b);
      if (c == (1 << b)) {
        if (traced_source(s, trace, b, i))
          std::printf("\nTRACE:  Band %d, IDNum %6d: LREJ.  (%3d) - NO LINKS\n", abs_band[b] + 1,
                      colorlink_srcid(s, b, i), c);
        continue;
      }
      for (int j = b + 1; j < s.nbands; ++j) {
        const int index = g->cell_into(b, i, j).cand[0];
        if (index == kNoCandidate) continue;
        const int e = g->comb->at(index, j);
        g->traced = traced_source(s, trace, b, i) || traced_source(s, trace, j, index);
        if (g->traced) {
          print_lrej(s, b, i, c);
          print_lrej(s, j, index, e);
        }
        if (c != e) {
          if (analyze_chain(g, b, i, j, index) != 1) return 0;
          c = g->comb->at(i, b);
        }
        if (g->traced) std::printf("\nTRACE:                        MATCHING SP. COMBS.\n");
      }
    }
  }
  return 1;
}

}  // namespace

bool SpectralCombArray::allocate(int nbands, int maxsrc) {
  if (verbose_mode > 1)
    std::printf("\n      Allocate memory space for the spectral combinations array.\n");
  nbands_ = nbands;
  try {
    combs_.assign(static_cast<std::size_t>(maxsrc) * static_cast<std::size_t>(nbands), 0);
  } catch (const std::bad_alloc&) {
    std::printf(
        "\n* * * E R R O R:  Allocation of memory for spectral combinations array failed.\n");
    return false;
  }
  return true;
}

void calc_spectral_comb(const ColorlinkSources& sources, const ColorlinkTraceIds& trace,
                        const MergeCandidateArray& cells, SpectralCombArray* comb) {
  if (verbose_mode > 1) std::printf("\n      Calculate spectral combinations.\n");
  for (int b = 0; b < sources.nbands; ++b) {
    for (int k = 0; k < sources.nsrc[b]; ++k) {
      int m = 1 << b;
      for (int o = 0; o < sources.nbands - 1; ++o)
        if (cells.cell(o, b, k).cand[0] != kNoCandidate) m |= 1 << band_of_other_index(b, o);
      comb->at(k, b) = m;
      if (!traced_source(sources, trace, b, k)) continue;
      std::printf("\nTRACE:  Band %d, IDNum %6d: SPCMB. (%3d = ", abs_band[b] + 1,
                  colorlink_srcid(sources, b, k), m);
      int flags[7];
      conv_sc_to_bands(m, flags);
      for (int f = sources.nbands - 1; f >= 0; --f) std::printf("%1d", flags[f]);
      std::printf(")\n");
    }
  }
}

int linkage_rejection_proc(const ColorlinkSources& sources, const ColorlinkBpru& bpru,
                           const ColorlinkTraceIds& trace, MergeCandidateArray* cells) {
  if (verbose_mode > 0) std::printf("\n   Perform linkage rejection processing.\n");
  SpectralCombArray comb;
  if (!comb.allocate(sources.nbands, sources.maxsrc)) return 0;
  calc_spectral_comb(sources, trace, *cells, &comb);
  RejectionGroup group{sources, bpru, cells, &comb};
  group.full = (1 << sources.nbands) - 1;
  return linkage_rejection_check(&group, trace);
}
