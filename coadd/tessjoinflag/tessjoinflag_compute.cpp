// tessjoinflag's joining step: every tile checked against the GRF and the
// first tile's form, read and pasted in list order (a later tile
// overwrites), then the writer's call.
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "coadd/common/join_tiles.h"
#include "coadd/tessjoinflag/tessjoinflag.h"
#include "support/common/checked_size.h"

namespace {

bool fail(ModuleStatus* s, int function, int message) {
  s->code = module_code(function, message);
  return false;
}

// The mosaic is shaped by the first tile, so every later tile must have
// its form: the same BITPIX, and (8-bit) the same plane count; a 16-bit
// tile has one plane.
bool same_form(const MaskTile& t, const std::string& name, const MaskMosaic& m, ModuleStatus* s) {
  if (t.bitpix == 16 && t.naxis3 > 1) {
    std::printf("tile %s: a 16-bit mask tile with %ld planes\n", name.c_str(), t.naxis3);
    return fail(s, kTjfFnReadData, kTjfMsgDims);
  }
  if (!m.made) return true;
  if (t.bitpix != m.bitpix) {
    std::printf("tile %s has BITPIX %d, the first tile %d\n", name.c_str(), t.bitpix, m.bitpix);
    return fail(s, kTjfFnReadData, kTjfMsgBitpix);
  }
  if (t.bitpix == 8 && t.naxis3 != m.planes) {
    std::printf("tile %s has %ld planes, the first tile %ld\n", name.c_str(), t.naxis3, m.planes);
    return fail(s, kTjfFnReadData, kTjfMsgDims);
  }
  return true;
}

// The mosaic of the first tile's form; a grid too large for memory is
// refused before anything is allocated.
bool make_mosaic(const MaskTile& t, MaskMosaic* m, ModuleStatus* s) {
  const bool bytes = t.bitpix == 8;
  std::size_t n = 0;
  const bool fits = skyweave::checked_product({m->nx, m->ny}, &n) &&
                    skyweave::fits_in_memory(n, bytes ? static_cast<std::size_t>(t.naxis3) : 2);
  m->bitpix = t.bitpix;
  m->planes = t.naxis3;
  try {
    if (!fits) throw std::bad_alloc();
    if (!bytes) {
      m->values.assign(n, 0);
    } else {
      m->byte_planes.resize(static_cast<std::size_t>(t.naxis3));
    }
  } catch (const std::bad_alloc&) {
    std::printf(bytes ? "Error in allocating memory for Combined Image\n"
                      : "Error in allocating memory for SP Combined Image\n");
    return fail(s, kTjfFnCompute, kMsgMallocFailed);
  }
  for (std::size_t k = 0; k < m->byte_planes.size(); ++k) {
    try {
      m->byte_planes[k].assign(n, 0);
    } catch (const std::bad_alloc&) {
      std::printf("Error in allocating memory for output Images %d\n", static_cast<int>(k + 1));
      return fail(s, kTjfFnCompute, kMsgMallocFailed);
    }
  }
  m->made = true;
  return true;
}

void paste_values(const GeomFrame& g, const MaskTile& t, MaskMosaic* m) {
  for (long r = 0; r < t.naxis2; ++r) {
    const std::size_t to =
        static_cast<std::size_t>(g.y_offset + r) * static_cast<std::size_t>(m->nx) +
        static_cast<std::size_t>(g.x_offset);
    std::memcpy(m->values.data() + to, t.values.data() + static_cast<std::size_t>(r * t.naxis1),
                static_cast<std::size_t>(t.naxis1) * sizeof(std::int16_t));
  }
}

void paste_verbose(const GeomFrame& g, const MaskTile& t, long k, const MaskMosaic& m) {
  const std::uint8_t* plane = t.bytes.data() + static_cast<std::size_t>(k * t.naxis1 * t.naxis2);
  for (long r = 0; r < t.naxis2; ++r) {
    for (long c = 0; c < t.naxis1; ++c) {
      const long from = r * t.naxis1 + c;
      const long to = (g.y_offset + r) * m.nx + (g.x_offset + c);
      if (plane[from] == 0) continue;
      std::printf("k i j im_indx comb_indx  %d %d %d %d %d %d \n", static_cast<int>(k),
                  static_cast<int>(c), static_cast<int>(r), static_cast<int>(from),
                  static_cast<int>(to), plane[from]);
    }
  }
}

void paste_planes(const GeomFrame& g, const MaskTile& t, MaskMosaic* m, int verbose) {
  for (long k = 0; k < t.naxis3; ++k) {
    if (verbose) paste_verbose(g, t, k, *m);
    const std::uint8_t* plane = t.bytes.data() + static_cast<std::size_t>(k * t.naxis1 * t.naxis2);
    std::uint8_t* out = m->byte_planes[static_cast<std::size_t>(k)].data();
    for (long r = 0; r < t.naxis2; ++r) {
      const std::size_t to =
          static_cast<std::size_t>(g.y_offset + r) * static_cast<std::size_t>(m->nx) +
          static_cast<std::size_t>(g.x_offset);
      std::memcpy(out + to, plane + static_cast<std::size_t>(r * t.naxis1),
                  static_cast<std::size_t>(t.naxis1));
    }
  }
}

// Steps 1 to 4 for tile i.
bool join_tile(const GeomFrame& g, int i, MaskTile* t, MaskMosaic* m, TessjoinflagNames* names,
               ModuleStatus* s) {
  if (s->verbose) {
    std::printf("xoff yoff %d %d size %d %d \n", g.x_offset, g.y_offset, g.nx, g.ny);
  }
  if (!join_tile_inside_grf(g, m->nx, m->ny, kTjfFnCompute, s)) return false;
  if (!tessjoinflag_read_data(t, g.name, s) || !same_form(*t, g.name, *m, s)) return false;
  // The pixels pasted are the tile's own; the table's size was checked
  // against them when the input was read, and a list takes them from it.
  if (t->naxis1 != g.nx || t->naxis2 != g.ny) return fail(s, kTjfFnReadData, kTjfMsgDims);
  names->template_tile = g.name;
  if (!m->made && !make_mosaic(*t, m, s)) return false;
  if (t->bitpix == 16) {
    std::printf("fill up combined with image %d\n", i);
    paste_values(g, *t, m);
    return true;
  }
  if (s->verbose) std::printf("image %s size x = %d y = %d\n", g.name.c_str(), g.nx, g.ny);
  paste_planes(g, *t, m, s->verbose);
  return true;
}

}  // namespace

void tessjoinflag_compute_results(TessjoinflagParams*, TessjoinflagFiles* files,
                                  TessjoinflagTiles* tiles, TessjoinflagNames* names,
                                  ModuleStatus* status, const WorldCoor* grf) {
  if (module_inherits_failure(status)) return;
  MaskMosaic mosaic;
  // The GRF reader refuses sizes below 1; an axis beyond the header's int
  // is refused as too large to hold.
  constexpr double kLargest = std::numeric_limits<int>::max();
  mosaic.nx = static_cast<long>(std::min(grf->nxpix, kLargest + 1.0));
  mosaic.ny = static_cast<long>(std::min(grf->nypix, kLargest + 1.0));
  if (mosaic.nx > kLargest || mosaic.ny > kLargest) {
    std::printf("Error in allocating memory for Combined Image\n");
    fail(status, kTjfFnCompute, kMsgMallocFailed);
    return;
  }
  if (status->verbose) std::printf("GRF pixs %f %f\n", grf->nxpix, grf->nypix);
  MaskTile tile;
  for (std::size_t i = 0; i < tiles->tiles.size(); ++i) {
    if (!join_tile(tiles->tiles[i], static_cast<int>(i), &tile, &mosaic, names, status)) return;
  }
  names->output = std::string("!") + files->image_out;
  tessjoinflag_output(names, status, grf, mosaic);
  tiles->tiles.clear();
}
