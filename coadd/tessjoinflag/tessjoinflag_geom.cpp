// tessjoinflag's GRF and tile-input steps: the joining modules' tile reader
// with BITPIX read from every tile.
#include <cstdio>

#include "coadd/common/join_tiles.h"
#include "coadd/tessjoinflag/tessjoinflag.h"

namespace {

constexpr int kFnGeom = 0x05;

}  // namespace

skyweave::WcsPtr tessjoinflag_grf_read(TessjoinflagFiles* files, ModuleStatus* status) {
  double cd[4] = {0, 0, 0, 0};
  // The joiners allocate the mosaic at once and report a grid too large to
  // hold as its allocation failure (MALLOC_FAILED), as they always have.
  return mosaic_grf_read(files->grf_in, cd, status, false, /*refuse_unholdable=*/false);
}

void tessjoinflag_read_geom(TessjoinflagParams* params, TessjoinflagFiles* files,
                            TessjoinflagTiles* tiles, ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  GeomReaderSpec spec = join_tile_reader_spec();
  spec.frame_keywords = [&](int, fitsfile* f, const GeomFrame&, ModuleStatus* s) {
    int st = 0;
    if (fits_read_key(f, TINT, "BITPIX", &params->bitpix, nullptr, &st) != 0) {
      s->code = module_code(kFnGeom, kTjfMsgBitpix);
    }
  };
  double unused_cd[4] = {0, 0, 0, 0};
  GeomInput in;
  if (!read_geom_input(files->geom_in, tessjoinflag_spec(), spec, unused_cd, &in, status)) return;
  tiles->tiles = std::move(in.frames);
}
