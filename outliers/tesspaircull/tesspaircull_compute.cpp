// tesspaircull's work step. The overlap pass stores, per tile, the images
// it overlaps with their ranges, so the pixel loop asks no overlap
// question. The thinning pass holds each image from its first to its last
// overlapping tile, then writes and frees it: every image is read once and
// written once, whatever the tiling.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "outliers/tesspaircull/tesspaircull.h"
#include "support/module/module_naming.h"

namespace {

bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTpFnCompute, message);
  return false;
}

TesspaircullTileOverlaps overlap_pass(const TesspaircullParams* p,
                                      const std::vector<GeomFrame>& images, int verbose) {
  TesspaircullTileOverlaps tiles(static_cast<std::size_t>(p->tiles.count()));
  for (int t = 0; t < p->tiles.count(); ++t) {
    const GrfRect tile = tile_rect(p->tiles, t);
    for (int j = 0; j < static_cast<int>(images.size()); ++j) {
      const GeomFrame& g = images[static_cast<std::size_t>(j)];
      int flag = 0;
      TesspaircullOverlap o;
      o.image = j;
      get_tile_img_pixs(0, tile, image_rect(g.x_offset, g.y_offset, g.nx, g.ny), &flag, &o.range);
      if (flag == 0) continue;
      if (verbose) std::printf(" %d image found for %d\n", j, t);
      tiles[static_cast<std::size_t>(t)].push_back(o);
    }
  }
  return tiles;
}

// The last tile overlapping each image, -1 for none.
std::vector<int> last_tiles(const TesspaircullTileOverlaps& tiles, std::size_t count) {
  std::vector<int> last(count, -1);
  for (std::size_t t = 0; t < tiles.size(); ++t) {
    for (const TesspaircullOverlap& o : tiles[t]) {
      last[static_cast<std::size_t>(o.image)] = static_cast<int>(t);
    }
  }
  return last;
}

// Images written are kept as spares for the images read later, so a tiled
// run reuses the same few buffers instead of asking the system for fresh
// pages for every image.
using HeldSpares = std::vector<std::unique_ptr<TesspaircullHeld>>;

bool load(const TesspaircullImages* in, int j, std::unique_ptr<TesspaircullHeld>* held,
          HeldSpares* spares, ModuleStatus* s) {
  const GeomFrame& g = in->images[static_cast<std::size_t>(j)];
  try {
    if (spares->empty()) {
      *held = std::make_unique<TesspaircullHeld>();
    } else {
      *held = std::move(spares->back());
      spares->pop_back();
    }
    if (!tesspaircull_read_data(&(*held)->values, g.name, s, static_cast<long>(g.nx) * g.ny)) {
      return false;
    }
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for input Images %d\n", j);
    return fail(s, kMsgMallocFailed);
  }
  return true;
}

bool release(const TesspaircullParams* p, const TesspaircullImages* in, int j,
             std::unique_ptr<TesspaircullHeld>* held, skyweave::OutputBatch* batch,
             HeldSpares* spares, ModuleStatus* s) {
  std::printf("total masks = %d\n", (*held)->negated);
  if (s->verbose) std::printf("total masks = %d\n", (*held)->negated);
  const std::string out = tesspaircull_output_name(p, in, j);
  if (s->verbose) {
    std::printf("in [%s] out [%s]\n", in->images[static_cast<std::size_t>(j)].name.c_str(),
                out.c_str());
  }
  const bool ok =
      tesspaircull_output(**held, p, in->images[static_cast<std::size_t>(j)].name, out, batch, s);
  std::printf("file [%s] written for %d stat %d\n", out.c_str(), j, s->code);
  (*held)->negated = 0;
  spares->push_back(std::move(*held));
  if (ok) return true;
  std::printf("Error in writing out the output file [%s]\n", out.c_str());
  return false;
}

}  // namespace

namespace {

// One image over one row of a tile: its values, its count of negated
// pixels, its covered tile columns and the element of tile column 0.
struct RowImage {
  float* values;
  int* negated;
  int col0, col1;
  long row_base;
};

// A run of columns over which the covering images do not change: its
// columns and its images' span in the row's run-image list.
struct ColumnRun {
  int first, last;
  std::size_t begin, end;
};

// The row cut into runs of columns over which the covering images do not
// change, so the pixel loop visits only the images that cover the pixel.
// The runs' images are copied one after the other into *run_images.
void column_runs(const std::vector<RowImage>& row, std::vector<int>* cuts,
                 std::vector<ColumnRun>* runs, std::vector<RowImage>* run_images) {
  cuts->clear();
  for (const RowImage& a : row) {
    cuts->push_back(a.col0);
    cuts->push_back(a.col1 + 1);
  }
  std::sort(cuts->begin(), cuts->end());
  cuts->erase(std::unique(cuts->begin(), cuts->end()), cuts->end());
  runs->clear();
  run_images->clear();
  for (std::size_t k = 0; k + 1 < cuts->size(); ++k) {
    ColumnRun run{(*cuts)[k], (*cuts)[k + 1] - 1, run_images->size(), 0};
    for (const RowImage& a : row) {
      if (a.col0 <= run.first && run.last <= a.col1) run_images->push_back(a);
    }
    run.end = run_images->size();
    if (run.end > run.begin) runs->push_back(run);
  }
}

void negate(float* value) {
  std::uint32_t bits;
  std::memcpy(&bits, value, sizeof bits);
  bits ^= 0x80000000u;
  std::memcpy(value, &bits, sizeof bits);
}

// Counts p and v at every pixel of the run and negates the detections
// where the limits hold.
void thin_run(const TesspaircullParams* p, const ColumnRun& run, const RowImage* images,
              std::vector<std::pair<const RowImage*, long>>* hits) {
  const bool use_image = p->max_outl_image > 0, use_frac = !std::isnan(p->max_outl_frac);
  for (int x = run.first; x <= run.last; ++x) {
    int v = 0, n = 0;
    for (const RowImage* a = images + run.begin; a != images + run.end; ++a) {
      const long m = a->row_base + x;
      const float w = a->values[m];
      if (std::isnan(w)) continue;
      ++v;
      if (w > 0) (*hits)[static_cast<std::size_t>(n++)] = {a, m};
    }
    if (n == 0 || (use_image && n > p->max_outl_image) ||
        (use_frac && static_cast<double>(n) / v > p->max_outl_frac)) {
      continue;
    }
    for (int i = 0; i < n; ++i) {
      const auto& [a, m] = (*hits)[static_cast<std::size_t>(i)];
      negate(&a->values[m]);
      ++*a->negated;
    }
  }
}

}  // namespace

bool tesspaircull_thin_tile(const TesspaircullParams* p, const std::vector<GeomFrame>& images,
                            const std::vector<TesspaircullOverlap>& overlaps,
                            std::vector<TesspaircullHeld*>& held, ModuleStatus* s) {
  int y0 = 1000000, y1 = -1000000;
  for (const TesspaircullOverlap& o : overlaps) {
    y0 = std::min(y0, o.range.tile_row0);
    y1 = std::max(y1, o.range.tile_row1);
  }
  std::vector<RowImage> row;
  row.reserve(overlaps.size());
  std::vector<int> cuts;
  std::vector<ColumnRun> runs;
  std::vector<RowImage> run_images;
  std::vector<std::pair<const RowImage*, long>> hits(overlaps.size());
  for (int y = y0; y <= y1; ++y) {
    row.clear();
    for (const TesspaircullOverlap& o : overlaps) {
      const TileImageOverlap& r = o.range;
      if (y < r.tile_row0 || y > r.tile_row1) continue;
      const GeomFrame& g = images[static_cast<std::size_t>(o.image)];
      TesspaircullHeld* h = held[static_cast<std::size_t>(o.image)];
      const long row_base =
          static_cast<long>(y - r.tile_row0 + r.image_row0) * g.nx + r.image_col0 - r.tile_col0;
      const long first = row_base + r.tile_col0, last = row_base + r.tile_col1;
      if (first < 0 || last >= static_cast<long>(g.nx) * g.ny) {
        std::printf("Array out of bound for image %d\n", o.image);
        return fail(s, kTpMsgOutOfBounds);
      }
      row.push_back({h->values.data(), &h->negated, r.tile_col0, r.tile_col1, row_base});
    }
    column_runs(row, &cuts, &runs, &run_images);
    for (const ColumnRun& run : runs) thin_run(p, run, run_images.data(), &hits);
  }
  return true;
}

namespace {

// Every tile thinned in order; each image written after its last tile.
void thin_and_write(TesspaircullParams* params, TesspaircullImages* images,
                    skyweave::OutputBatch* batch, ModuleStatus* status) {
  const std::size_t n = images->images.size();
  const TesspaircullTileOverlaps tiles = overlap_pass(params, images->images, status->verbose);
  const std::vector<int> last = last_tiles(tiles, n);
  std::vector<std::unique_ptr<TesspaircullHeld>> owned(n);
  std::vector<TesspaircullHeld*> held(n, nullptr);
  HeldSpares spares;
  long end_offset = 0;  // the tile-relative element of the last row scanned
  for (int t = 0; t < params->tiles.count(); ++t) {
    const auto& overlaps = tiles[static_cast<std::size_t>(t)];
    for (const TesspaircullOverlap& o : overlaps) {
      auto& slot = owned[static_cast<std::size_t>(o.image)];
      if (!slot && !load(images, o.image, &slot, &spares, status)) return;
      held[static_cast<std::size_t>(o.image)] = slot.get();
    }
    if (!tesspaircull_thin_tile(params, images->images, overlaps, held, status)) return;
    for (std::size_t j = 0; j < n; ++j) {
      if (!owned[j] || last[j] != t) continue;
      held[j] = nullptr;
      if (!release(params, images, static_cast<int>(j), &owned[j], batch, &spares, status)) {
        return;
      }
    }
    if (!overlaps.empty()) {
      int last_row = -1000000;
      for (const TesspaircullOverlap& o : overlaps) {
        last_row = std::max(last_row, o.range.tile_row1);
      }
      end_offset = static_cast<long>(params->tiles.width[static_cast<std::size_t>(t)]) * last_row;
    }
    std::printf("End tile = %d %ld \n", t + 1, end_offset);
  }
}

}  // namespace

void tesspaircull_compute_results(TesspaircullParams* params, TesspaircullImages* images,
                                  ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  // The images written are published together at the end, also when a
  // later image failed (as each would have been on its own).
  skyweave::OutputBatch batch;
  thin_and_write(params, images, &batch, status);
  std::string error;
  if (batch.publish(&error)) return;
  std::printf("%s\n", error.c_str());
  if (!module_inherits_failure(status)) status->code = module_code(kTpFnOutput, kTpMsgWriteData);
}
