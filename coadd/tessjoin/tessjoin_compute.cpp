// tessjoin's joining step: the coverage pass (when coverage tiles are named
// for image tiles), the image pass, the statistics and the writer's call.
// Float tiles are pasted as they are, the later tile winning; integer tiles
// are truncated toward zero and summed in 64 bits.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "coadd/common/join_tiles.h"
#include "coadd/tessjoin/tessjoin.h"
#include "support/common/checked_size.h"

namespace {

bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTjFnCompute, message);
  return false;
}

// The mosaic (and the statistics buffer, when wanted) must fit in memory:
// a grid too large is refused before anything is allocated.
bool allocate(TessjoinMosaic* m, bool statistics, ModuleStatus* s) {
  std::size_t n = 0;
  const std::size_t element = m->float_mode ? sizeof(float) : sizeof(std::int64_t);
  constexpr long kLargest = std::numeric_limits<int>::max();
  if (m->nx > kLargest || m->ny > kLargest || !skyweave::checked_product({m->nx, m->ny}, &n) ||
      !skyweave::fits_in_memory(n, element + (statistics ? sizeof(float) : 0))) {
    std::printf("Error in allocating memory for Combined Image\n");
    return fail(s, kMsgMallocFailed);
  }
  try {
    if (m->float_mode) {
      m->values.assign(n, std::numeric_limits<float>::quiet_NaN());
    } else {
      m->sums.assign(n, 0);
    }
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for Combined Image\n");
    return fail(s, kMsgMallocFailed);
  }
  return true;
}

void clear(TessjoinMosaic* m) {
  if (m->float_mode) {
    std::fill(m->values.begin(), m->values.end(), std::numeric_limits<float>::quiet_NaN());
  } else {
    std::fill(m->sums.begin(), m->sums.end(), 0);
  }
  m->unrepresentable = false;
}

// Integer mode: the value truncated toward zero and added; a value or a sum
// that no output type holds is marked so that the write fails.
void add_truncated(float v, std::int64_t* target, bool* unrepresentable) {
  if (std::isnan(v)) return;
  constexpr float kLimit = 9.2e18f;
  if (!(std::fabs(v) < kLimit)) {
    *unrepresentable = true;
    return;
  }
  const auto t = static_cast<std::int64_t>(v);
  if (__builtin_add_overflow(*target, t, target)) *unrepresentable = true;
}

void paste_verbose(const GeomFrame& t, const std::vector<float>& src, long nx) {
  for (int r = 0; r < t.ny; ++r) {
    for (int c = 0; c < t.nx; ++c) {
      const long from = static_cast<long>(r) * t.nx + c;
      const long to = static_cast<long>(t.y_offset + r) * nx + (t.x_offset + c);
      const float v = src[static_cast<std::size_t>(from)];
      if (!std::isnan(v)) {
        std::printf("i j im_indx comb_indx  %d %d %d %d %f \n", c, r, static_cast<int>(from),
                    static_cast<int>(to), static_cast<double>(v));
      }
    }
  }
}

void paste(const GeomFrame& t, const std::vector<float>& src, TessjoinMosaic* m, int verbose) {
  if (verbose) paste_verbose(t, src, m->nx);
  for (int r = 0; r < t.ny; ++r) {
    const float* row = src.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(t.nx);
    const std::size_t to =
        static_cast<std::size_t>(t.y_offset + r) * static_cast<std::size_t>(m->nx) +
        static_cast<std::size_t>(t.x_offset);
    if (m->float_mode) {
      std::memcpy(m->values.data() + to, row, static_cast<std::size_t>(t.nx) * sizeof(float));
      continue;
    }
    for (int c = 0; c < t.nx; ++c) add_truncated(row[c], &m->sums[to + c], &m->unrepresentable);
  }
}

// One pass: every tile checked, read (from its own file or its coverage
// tile's) and pasted in list order.
bool join_pass(const TessjoinTiles* tiles, bool coverage, TessjoinMosaic* m, TessjoinNames* names,
               ModuleStatus* s) {
  std::vector<float> buffer;
  for (std::size_t i = 0; i < tiles->tiles.size(); ++i) {
    const GeomFrame& t = tiles->tiles[i];
    if (!coverage && s->verbose) {
      std::printf("xoff yoff %d %d size %d %d \n", t.x_offset, t.y_offset, t.nx, t.ny);
    }
    if (!join_tile_inside_grf(t, m->nx, m->ny, kTjFnCompute, s)) return false;
    const std::string& path = coverage ? tiles->covs[i] : t.name;
    if (!tessjoin_read_data(&buffer, path, t.nx, t.ny, s)) return false;
    if (!coverage) {
      if (s->verbose) std::printf("image %s size x = %d y = %d\n", t.name.c_str(), t.nx, t.ny);
      names->template_tile = t.name;
    }
    paste(t, buffer, m, s->verbose);
    buffer = std::vector<float>();
  }
  return true;
}

bool mosaic_stats(const TessjoinMosaic& m, TessjoinParams* p, ModuleStatus* s) {
  std::vector<float> buffer;
  try {
    buffer.reserve(m.float_mode ? m.values.size() : m.sums.size());
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for Combined Coverage Image\n");
    return fail(s, kMsgMallocFailed);
  }
  if (m.float_mode) {
    buffer.assign(m.values.begin(), m.values.end());
  } else {
    for (std::int64_t v : m.sums) buffer.push_back(static_cast<float>(v));
  }
  const CoverageStats stats = coverage_stats(&buffer);
  p->mincov = stats.min;
  p->maxcov = stats.max;
  p->medcov = stats.median;
  if (s->verbose) {
    std::printf("cmin cmacx %f %f\n", static_cast<double>(p->mincov),
                static_cast<double>(p->maxcov));
  }
  return true;
}

}  // namespace

void tessjoin_compute_results(TessjoinParams* params, TessjoinFiles* files, TessjoinTiles* tiles,
                              TessjoinNames* names, ModuleStatus* status, const WorldCoor* grf) {
  if (module_inherits_failure(status)) return;
  TessjoinMosaic mosaic;
  mosaic.float_mode = params->bitpix < 0;
  // The GRF reader refuses sizes below 1; an axis beyond the header's int
  // is refused as too large to hold.
  constexpr double kLargest = std::numeric_limits<int>::max();
  mosaic.nx = static_cast<long>(std::min(grf->nxpix, kLargest + 1.0));
  mosaic.ny = static_cast<long>(std::min(grf->nypix, kLargest + 1.0));
  if (status->verbose) {
    std::printf("covg type %d covg file %d \n", params->coverage_list, params->coverage_tiles);
    std::printf("GRF pixs %f %f\n", grf->nxpix, grf->nypix);
  }
  if (!allocate(&mosaic, params->coverage_list || params->coverage_tiles, status)) return;
  if (params->coverage_list && !params->coverage_tiles) {
    if (status->verbose) std::printf("input is not coverage\n");
    if (!join_pass(tiles, true, &mosaic, names, status)) return;
    if (!mosaic_stats(mosaic, params, status)) return;
    clear(&mosaic);
  }
  if (!join_pass(tiles, false, &mosaic, names, status)) return;
  if (params->coverage_tiles && !mosaic_stats(mosaic, params, status)) return;
  names->output = std::string("!") + files->image_out;
  tessjoin_output(names, params, status, grf, mosaic);
  tiles->tiles.clear();
  tiles->covs.clear();
}
