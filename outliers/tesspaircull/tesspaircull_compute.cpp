// tesspaircull's work step. The overlap pass stores, per tile, the images
// it overlaps with their ranges, so the pixel loop asks no overlap
// question. The thinning pass holds each image from its first to its last
// overlapping tile, then writes and frees it: every image is read once and
// written once, whatever the tiling.
#include <algorithm>
#include <cstdio>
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

// Images written are kept as spares for the images read later, so a run
// reuses the same few buffers instead of asking the system for fresh pages
// for every image; one frame-sized buffer takes each image as it is read,
// one more each sparse image as it is written.
struct HeldBuffers {
  std::vector<std::unique_ptr<TesspaircullHeld>> spares;
  std::vector<float> frame;
  std::vector<float> zeros;
};

bool load(const TesspaircullImages* in, int j, std::unique_ptr<TesspaircullHeld>* held,
          HeldBuffers* buffers, ModuleStatus* s) {
  const GeomFrame& g = in->images[static_cast<std::size_t>(j)];
  try {
    if (buffers->spares.empty()) {
      *held = std::make_unique<TesspaircullHeld>();
    } else {
      *held = std::move(buffers->spares.back());
      buffers->spares.pop_back();
    }
    if (!tesspaircull_read_data(&buffers->frame, g.name, s, static_cast<long>(g.nx) * g.ny)) {
      return false;
    }
    tesspaircull_hold(&buffers->frame, g.nx, g.ny, held->get());
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for input Images %d\n", j);
    return fail(s, kMsgMallocFailed);
  }
  return true;
}

bool release(const TesspaircullParams* p, const TesspaircullImages* in, int j,
             std::unique_ptr<TesspaircullHeld>* held, skyweave::OutputBatch* batch,
             HeldBuffers* buffers, ModuleStatus* s) {
  const GeomFrame& g = in->images[static_cast<std::size_t>(j)];
  std::printf("total masks = %d\n", (*held)->negated);
  if (s->verbose) std::printf("total masks = %d\n", (*held)->negated);
  const std::string out = tesspaircull_output_name(p, in, j);
  if (s->verbose) std::printf("in [%s] out [%s]\n", g.name.c_str(), out.c_str());
  bool ok = false;
  try {
    const std::vector<float>& pixels = tesspaircull_unfold(**held, g.nx, g.ny, &buffers->zeros);
    ok = tesspaircull_output(pixels, (*held)->negated, p, g.name, out, batch, s);
    tesspaircull_fold_back(**held, g.nx, &buffers->zeros);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for input Images %d\n", j);
    s->code = module_code(kTpFnCompute, kMsgMallocFailed);
  }
  std::printf("file [%s] written for %d stat %d\n", out.c_str(), j, s->code);
  buffers->spares.push_back(std::move(*held));
  if (ok) return true;
  std::printf("Error in writing out the output file [%s]\n", out.c_str());
  return false;
}

}  // namespace

namespace {

// Every tile thinned in order; each image written after its last tile.
void thin_and_write(TesspaircullParams* params, TesspaircullImages* images,
                    skyweave::OutputBatch* batch, ModuleStatus* status) {
  const std::size_t n = images->images.size();
  const TesspaircullTileOverlaps tiles = overlap_pass(params, images->images, status->verbose);
  const std::vector<int> last = last_tiles(tiles, n);
  std::vector<std::unique_ptr<TesspaircullHeld>> owned(n);
  std::vector<TesspaircullHeld*> held(n, nullptr);
  HeldBuffers buffers;
  long end_offset = 0;  // the tile-relative element of the last row scanned
  for (int t = 0; t < params->tiles.count(); ++t) {
    const auto& overlaps = tiles[static_cast<std::size_t>(t)];
    for (const TesspaircullOverlap& o : overlaps) {
      auto& slot = owned[static_cast<std::size_t>(o.image)];
      if (!slot && !load(images, o.image, &slot, &buffers, status)) return;
      held[static_cast<std::size_t>(o.image)] = slot.get();
    }
    if (!tesspaircull_thin_tile(params, images->images, overlaps, held, status)) return;
    for (std::size_t j = 0; j < n; ++j) {
      if (!owned[j] || last[j] != t) continue;
      held[j] = nullptr;
      if (!release(params, images, static_cast<int>(j), &owned[j], batch, &buffers, status)) {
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
