#include "merge/colorlink/colorlink_excess.h"

#include <algorithm>
#include <cstdio>

namespace {

// A node of the walk: a source and its links into every band (-999 for its
// own band, the band it was reached from and bands without a link).
struct ExcessNode {
  int band = 0, source = 0;
  int link[kColorlinkMaxBands] = {kNoCandidate, kNoCandidate, kNoCandidate, kNoCandidate,
                                  kNoCandidate, kNoCandidate, kNoCandidate};
};

// One group examination. The link list and the node table grow as far as
// the group needs.
struct ExcessGroup {
  const ColorlinkSources& s;
  const ColorlinkTraceIds& trace;
  MergeCandidateArray* cells;
  int seed_band = 0, seed_source = 0;
  int* trace_state;
  std::vector<ExcessLink> links;
  std::vector<ExcessNode> nodes;
  // listed[cell of the lower end toward the upper band] == examination:
  // the link is in this examination's list. No clearing between groups.
  std::vector<unsigned> listed;
  unsigned examination = 0;

  const MergeCandidate& cell_into(int b, int k, int c) const {
    return cells->cell(other_band_index(b, c), b, k);
  }
  bool traced(int b, int k) const {
    return trace.id[b] != 0 && trace.id[b] == colorlink_srcid(s, b, k);
  }
  void print_link(const ExcessLink& l) const {
    const int b = l.far_end == 1 ? l.band1 : l.band2;
    const int k = l.far_end == 1 ? l.source1 : l.source2;
    std::printf("\nTRACE:  Band %d, IDNum %6d: EXLNK.", abs_band[b] + 1, colorlink_srcid(s, b, k));
    if (*trace_state == 1) {
      std::printf(" (cand.)");
    } else {
      std::printf(" (cand. - seed = Band %d, IDNum %6d)", abs_band[seed_band] + 1,
                  colorlink_srcid(s, seed_band, seed_source));
    }
  }
  // Appends the link (b,k)-(c,l), read from (b,k)'s cell, unless listed.
  bool append(int b, int k, int c, int l) {
    ExcessLink e;
    if (b < c) {
      e = {b, k, c, l, cell_into(b, k, c).pschisq[0], 2};
    } else {
      e = {c, l, b, k, cell_into(b, k, c).pschisq[0], 1};
    }
    const std::size_t cell =
        (static_cast<std::size_t>(other_band_index(e.band1, e.band2)) * s.nbands + e.band1) *
            static_cast<std::size_t>(s.maxsrc) +
        static_cast<std::size_t>(e.source1);
    if (listed[cell] == examination) return false;
    listed[cell] = examination;
    links.push_back(e);
    if (*trace_state == 0 && traced(c, l)) {
      *trace_state = 2;
      for (const ExcessLink& x : links) print_link(x);
    } else if (*trace_state > 0) {
      print_link(e);
    }
    return true;
  }
  // The node (c,l) reached from band `from`, its links into the other bands
  // read and the new ones listed. True when it listed a link.
  bool reach(int c, int l, int from, ExcessNode* node) {
    node->band = c;
    node->source = l;
    bool added = false;
    for (int d = 0; d < s.nbands; ++d) {
      if (d == c || d == from) continue;
      node->link[d] = cell_into(c, l, d).cand[0];
      if (node->link[d] != kNoCandidate && append(c, l, d, node->link[d])) added = true;
    }
    return added;
  }
  void build();
};

// The group of the seed, level by level. Each level's nodes are the
// sources reached from the previous level that listed at least one new
// link; only their links lead to sources whose links are not yet listed,
// so the walk reaches every source of the group, lists every link once
// and ends when a level lists nothing new. With three bands a node lists
// at most one link, so a level holds as many nodes as links were added.
void ExcessGroup::build() {
  nodes.clear();
  ExcessNode seed;
  reach(seed_band, seed_source, -1, &seed);
  nodes.push_back(seed);
  std::size_t begin = 0, end = 1;
  while (begin < end) {
    for (std::size_t x = begin; x < end; ++x) {
      for (int c = 0; c < s.nbands; ++c) {
        const int l = nodes[x].link[c];
        if (l == kNoCandidate) continue;
        ExcessNode next;
        if (reach(c, l, nodes[x].band, &next)) nodes.push_back(next);
      }
    }
    begin = end;
    end = nodes.size();
  }
}

void clear_first_choice(MergeCandidate* cell) {
  cell->cand[0] = kNoCandidate;
  cell->chisq[0] = kNoChiSquare;
  cell->pschisq[0] = kNoChiSquare;
}

// break_weakest_link: the link of strictly largest pschisq (the first of
// equal ones) is removed both ways; lower choices stay where they are.
int break_weakest_link(ExcessGroup* g) {
  const ExcessLink* weakest = nullptr;
  float largest = kNoChiSquare;
  for (const ExcessLink& l : g->links) {
    if (l.pschisq > largest) {
      largest = l.pschisq;
      weakest = &l;
    }
  }
  if (weakest == nullptr) {
    std::printf("\n* * * E R R O R:  Failed to break weakest link in excess linkage processing.\n");
    return 0;
  }
  const ExcessLink& w = *weakest;
  clear_first_choice(&g->cells->cell(other_band_index(w.band1, w.band2), w.band1, w.source1));
  clear_first_choice(&g->cells->cell(other_band_index(w.band2, w.band1), w.band2, w.source2));
  if (*g->trace_state > 0) {
    std::printf("\nTRACE:  EXLNK. - Break (Band %d, IDNum %6d - Band %d, IDNum %6d):%10.5f",
                abs_band[w.band1] + 1, colorlink_srcid(g->s, w.band1, w.source1),
                abs_band[w.band2] + 1, colorlink_srcid(g->s, w.band2, w.source2), w.pschisq);
  }
  return 1;
}

// excess_linkage_check: builds the seed's group; no excess ends the
// repeat (*repeat 0), else the weakest link breaks and *repeat stays 1.
int excess_linkage_check(ExcessGroup* g, int* repeat) {
  g->links.clear();
  ++g->examination;
  g->build();
  if (find_max_count(g->s.nbands, g->links) < 2) {
    *repeat = 0;
    if (*g->trace_state > 0) std::printf("\nTRACE:  EXLNK. - No excess linkage.");
    return 1;
  }
  return break_weakest_link(g);
}

bool has_link(const ColorlinkSources& s, const MergeCandidateArray& cells, int b, int k) {
  for (int o = 0; o < s.nbands - 1; ++o)
    if (cells.cell(o, b, k).cand[0] != kNoCandidate) return true;
  return false;
}

}  // namespace

int find_max_count(int nbands, const std::vector<ExcessLink>& links) {
  std::vector<std::vector<int>> band_sources(static_cast<std::size_t>(nbands));
  for (const ExcessLink& l : links) {
    band_sources[l.band1].push_back(l.source1);
    band_sources[l.band2].push_back(l.source2);
  }
  int largest = -1;
  for (std::vector<int>& v : band_sources) {
    std::sort(v.begin(), v.end());
    const int distinct = static_cast<int>(std::unique(v.begin(), v.end()) - v.begin());
    largest = std::max(largest, distinct);
  }
  return largest;
}

int excess_linkage_proc(const ColorlinkSources& sources, const ColorlinkTraceIds& trace,
                        MergeCandidateArray* cells) {
  if (verbose_mode > 0) std::printf("\n   Perform excess linkage processing.\n");
  int trace_state = 0;
  ExcessGroup group{sources, trace, cells, 0, 0, &trace_state, {}, {}, {}};
  group.listed.assign(static_cast<std::size_t>(sources.nbands - 1) * sources.nbands *
                          static_cast<std::size_t>(sources.maxsrc),
                      0u);
  for (int b = 0; b < sources.nbands; ++b) {
    if (verbose_mode > 1) std::printf("\n      Processing seed band %d", abs_band[b] + 1);
    for (int k = 0; k < sources.nsrc[b]; ++k) {
      int repeat = -1;
      group.seed_band = b;
      group.seed_source = k;
      trace_state = group.traced(b, k) ? 1 : 0;
      if (trace_state == 1)
        std::printf("\nTRACE:  Band %d, IDNum %6d: EXLNK. (seed)", abs_band[b] + 1,
                    colorlink_srcid(sources, b, k));
      if (has_link(sources, *cells, b, k)) repeat = 1;
      while (repeat == 1)
        if (excess_linkage_check(&group, &repeat) == 0) return 0;
      if (trace_state > 0) std::printf(repeat == -1 ? " - No links.\n" : "\n");
    }
  }
  return 1;
}
