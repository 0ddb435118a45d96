#include "merge/colorlink/colorlink_chains.h"

#include <cstdio>
#include <utility>

namespace {

constexpr const char* kTraceIndent = "\nTRACE:                        ";

struct ChainPass {
  const ColorlinkSources& s;
  const ColorlinkTraceIds& trace;
  MergeCandidateArray* cells;
  long changes = 0;
  long max_steps = 0;  // a chain never walks further than all sources

  int srcid(int b, int k) const {
    return s.quarn.empty() ? s.orlix_at(k, b).srcid : s.quarn_at(k, b).IDNum;
  }
  int band_label(int b) const { return s.quarn.empty() ? abs_band[b] + 1 : b + 1; }
  bool traced(int b, int k) const { return trace.id[b] != 0 && trace.id[b] == srcid(b, k); }
  int link(int o, int b, int k) const { return cells->cell(o, b, k).cand[0]; }

  // The RCHK. line of (b, k) with where it points in band c (o its index).
  void rchk(int b, int k, int o) const {
    std::printf("\nTRACE:  Band %d, IDNum %6d: RCHK.", band_label(b), srcid(b, k));
    const int e = link(o, b, k);
    const int c = band_of_other_index(b, o);
    if (e == kNoCandidate) {
      std::printf("  (does NOT point)");
    } else {
      std::printf("  (points to IDNum %6d)", srcid(c, e));
    }
  }
};

// One chain from (b, k) -> (c, *e) -> (b, idx) on, in a loop that carries
// the frame from side to side; it ends in exactly one promotion.
int process_chain(ChainPass* p, int o, int b, int k, int* e, int o2, int c, int idx, bool traced) {
  int link_value = *e;
  for (long step = 0;; ++step) {
    const int index = p->link(o, b, idx);
    if (traced) {
      std::printf("%sTRAVERSE CHAIN", kTraceIndent);
      p->rchk(b, idx, o);
    }
    if (index == link_value || step > p->max_steps) {
      // (b, idx) and (c, link) point at each other: the frame's own source
      // gives up its first choice.
      if (traced) std::printf("%sPROMOTE LOWER CHOICES\n", kTraceIndent);
      if (promote_lower_choices(o, b, k, p->cells) == 0) return 0;
      ++p->changes;
      if (step == 0) *e = p->link(o, b, k);
      return 1;
    }
    if (index == kNoCandidate) {
      // (b, idx) points nowhere: (c, link) gives up its pointer to it.
      if (traced) std::printf("%sSEVER PREVIOUS LINK", kTraceIndent);
      if (promote_lower_choices(o2, c, link_value, p->cells) == 0) return 0;
      ++p->changes;
      return 1;
    }
    // From the other side of the chain, one step further.
    const int next_k = link_value;
    link_value = idx;
    idx = index;
    k = next_k;
    std::swap(o, o2);
    std::swap(b, c);
  }
}

// reciprocal_check: resolves the link *e of (b, k) into band c once; *e
// becomes -999 when it is reciprocal, or the new first choice.
int reciprocal_check(ChainPass* p, int o, int b, int k, int* e) {
  int o2 = 0, c = 0;
  if (calculate_indexes(o, b, p->s.nbands - 1, &o2, &c) == 0) return 0;
  const int idx = p->link(o2, c, *e);
  const bool traced = p->traced(b, k) || p->traced(c, *e);
  if (traced) {
    std::printf("\nTRACE:  Band %d, IDNum %6d: RCHK.  (points to IDNum %6d)", p->band_label(b),
                p->srcid(b, k), p->srcid(c, *e));
    p->rchk(c, *e, o2);
  }
  if (idx == k) {
    if (traced) std::printf("%sRECIPROCAL\n", kTraceIndent);
    *e = kNoCandidate;
    return 1;
  }
  if (idx == kNoCandidate) {
    if (traced) std::printf("%sPROMOTE LOWER CHOICES\n", kTraceIndent);
    if (promote_lower_choices(o, b, k, p->cells) == 0) return 0;
    ++p->changes;
    *e = p->link(o, b, k);
    return 1;
  }
  const int r = process_chain(p, o, b, k, e, o2, c, idx, traced);
  if (traced) std::printf("\n");
  return r;
}

int resolve_links(ChainPass* p, int b, int k) {
  for (int o = 0; o < p->s.nbands - 1; ++o) {
    int e = p->link(o, b, k);
    if (e == kNoCandidate && p->traced(b, k)) {
      std::printf("\nTRACE:  Band %d, IDNum %6d: RCHK.  (NOT pointing to band %d)%sOK\n",
                  p->band_label(b), p->srcid(b, k), p->band_label(band_of_other_index(b, o)),
                  kTraceIndent);
    }
    while (e != kNoCandidate)
      if (reciprocal_check(p, o, b, k, &e) == 0) return 0;
  }
  return 1;
}

}  // namespace

int calculate_indexes(int o, int b, int nother, int* o2, int* c) {
  *c = o + (o >= b ? 1 : 0);
  *o2 = b - (o < b ? 1 : 0);
  if (*o2 >= 0 && *o2 <= nother - 1 && *c >= 0 && *c <= nother) return 1;
  std::printf(
      "\n* * * E R R O R:  Undefined merge candidate index (out of bounds):"
      "\n                  OLD: %d   %d\n                  NEW: %d   %d\n",
      o, b, *o2, *c);
  return 0;
}

int inconsistent_chain_proc(const ColorlinkSources& sources, const ColorlinkTraceIds& trace,
                            MergeCandidateArray* cells) {
  if (verbose_mode > 0) std::printf("\n   Perform inconsistent chain processing.\n");
  ChainPass pass{sources, trace, cells};
  for (int b = 0; b < sources.nbands; ++b) pass.max_steps += sources.nsrc[b];
  do {
    pass.changes = 0;
    for (int b = 0; b < sources.nbands; ++b) {
      if (verbose_mode > 1) std::printf("\n      Process seed band %d", abs_band[b] + 1);
      for (int k = 0; k < sources.nsrc[b]; ++k)
        if (resolve_links(&pass, b, k) == 0) return 0;
    }
  } while (pass.changes != 0);
  return 1;
}
