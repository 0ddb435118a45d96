// The passes over one frame's mask: a pass a requested bit, the any-bit
// pass and the all-bits pass, each labelling the map afresh, so a pixel
// can count in several lists.
#include <cstdio>
#include <new>
#include <vector>

#include "frametools/hitcount/hitcount.h"
#include "pixcore/fits_image.h"
#include "pixcore/status.h"

namespace hitcount {

RequestedBits requested_bits(short pattern) {
  RequestedBits r;
  for (int b = 0; b < 15; ++b) {
    if ((pattern >> b) & 1) r.bits.push_back(b);
  }
  r.n = static_cast<int>(r.bits.size());
  r.bits.push_back(-1);
  r.bits.push_back(-2);
  return r;
}

const char* list_column_name(int bit, char* buffer, size_t size) {
  if (bit == -1) return "any_bit";
  if (bit == -2) return "all_bits";
  std::snprintf(buffer, size, "bit_%d", bit);
  return buffer;
}

namespace {

enum class Test { kAnyBit, kAllBits };

// What a pass does with each group: a hit of its size (mask-only), or its
// energies (image mode).
struct GroupRecord {
  pixcore::FitsInputImage* image;  // null in the mask-only mode
  histogram* hits;
  histogram* pixels;
  simple_node* stats;
  double weight;
};

// The pixels a pass can take, in scan order: those with a bit of the
// pattern. Every pass's seeds and joins lie among them, so a pass looks at
// these alone and clears the map there only; with pattern 0 (every pixel
// passes the all-bits test) they are all pixels.
std::vector<int> candidates(const pixcore::FitsInputImage& mask, short pattern) {
  const int n = mask.nx * mask.ny;
  std::vector<int> out;
  for (int i = 0; i < n; ++i) {
    if (pattern == 0 || (mask.sdata[i] & pattern) != 0) out.push_back(i);
  }
  return out;
}

// One pass with `pattern` over the candidates, rows from y = 0 and columns
// from x = 0 within a row; returns the pixels of its groups.
int pass(node& group, pixcore::FitsInputImage& mask, frametools::LabelMap& labels,
         const std::vector<int>& pixels, short pattern, Test test, int list,
         const GroupRecord& record) {
  labels.Clear(pixels);
  const int nx = mask.getX();
  const short* m = mask.sdata;
  int total = 0;
  for (int i : pixels) {
    const int bits = m[i] & pattern;
    const bool seed = test == Test::kAnyBit ? bits != 0 : bits == pattern;
    if (!seed || labels.Taken(static_cast<size_t>(i))) continue;
    const int x = i % nx;
    const int y = i / nx;
    if (record.image == nullptr) {
      if (test == Test::kAnyBit) group.BuildNode(mask, labels, x, y, pattern);
      else group.BuildANDNode(mask, labels, x, y, pattern);
      group.RecordStat(*record.stats, list, record.weight);
    } else {
      if (test == Test::kAnyBit) group.BuildNode(mask, *record.image, labels, x, y, pattern);
      else group.BuildANDNode(mask, *record.image, labels, x, y, pattern);
      group.BuildHistorgram(*record.hits, *record.pixels, *record.stats, list, record.weight);
    }
    total += group.GetNumCurrentPoints();
    group.Reset();
  }
  return total;
}

void scan_frame(pixcore::FitsInputImage& mask, const FrameRun& run, const GroupRecord& record,
                int k) {
  node group(kNeighborType);
  run.pixels_per_frame.iset(k + 1, 0, k);
  group.Parse();
  frametools::LabelMap labels;
  try {
    labels.Assign(mask.getX(), mask.getY());
  } catch (const std::bad_alloc&) {
    pixcore::object::Stat.PrintErrorMessage(1, "memory allocation failed for map in Hitscans",
                                            code::kMapAllocation);
    return;
  }
  const std::vector<int> pixels = candidates(mask, run.pattern);
  const int n = run.bits.n;
  for (int i = 0; i < n; ++i) {
    const short bit = static_cast<short>(1 << run.bits.bits[static_cast<size_t>(i)]);
    const int total = pass(group, mask, labels, pixels, bit, Test::kAnyBit, i, record);
    run.pixels_per_frame.iset(total, i + 1, k);
  }
  const int any = pass(group, mask, labels, pixels, run.pattern, Test::kAnyBit, n, record);
  run.pixels_per_frame.iset(any, n + 1, k);
  const int all = pass(group, mask, labels, pixels, run.pattern, Test::kAllBits, n + 1, record);
  run.pixels_per_frame.iset(all, n + 2, k);
}

}  // namespace

void Hitscans(pixcore::FitsInputImage* mask, const FrameRun& run, double exptime, int k) {
  const GroupRecord record{nullptr, nullptr, nullptr, &run.stats, run.frames * exptime};
  scan_frame(*mask, run, record, k);
}

void Hitscans(pixcore::FitsInputImage* mask, pixcore::FitsInputImage* image, histogram& hits,
              histogram& pixels, const FrameRun& run, double exptime, int k) {
  const GroupRecord record{image, &hits, &pixels, &run.stats, run.frames * exptime};
  scan_frame(*mask, run, record, k);
}

}  // namespace hitcount
