// tessjoin's GRF, tile-input and coverage-list steps: the shared readers
// in tile mode, the first tile's BITPIX and PRODTYPE, and the coverage
// tiles named in the order of the tiles.
#include <cstdio>
#include <cstring>

#include "coadd/common/join_tiles.h"
#include "coadd/tessjoin/tessjoin.h"
#include "support/module/module_lists.h"

namespace {

constexpr int kFnGeom = 0x05;
constexpr int kMsgProdtype = 0x16;
constexpr int kMsgBitpix = 0x1B;

// The first tile chooses the mode (its BITPIX) and says whether the tiles
// are coverage tiles (its PRODTYPE).
void first_tile_keywords(TessjoinParams* p, fitsfile* f, ModuleStatus* s) {
  int st = 0;
  if (fits_read_key(f, TINT, "BITPIX", &p->bitpix, nullptr, &st) != 0) {
    s->code = module_code(kFnGeom, kMsgBitpix);
    return;
  }
  char prodtype[FLEN_VALUE] = "";
  fits_read_key(f, TSTRING, "PRODTYPE", prodtype, nullptr, &st);
  if (st != 0 && st != KEY_NO_EXIST) {
    s->code = module_code(kFnGeom, kMsgProdtype);
    return;
  }
  if (st == 0 && std::strstr(prodtype, "COVERAGE") != nullptr) p->coverage_tiles = 1;
}

}  // namespace

skyweave::WcsPtr tessjoin_grf_read(TessjoinFiles* files, ModuleStatus* status) {
  double cd[4] = {0, 0, 0, 0};
  // The joiners allocate the mosaic at once and report a grid too large to
  // hold as its allocation failure (MALLOC_FAILED), as they always have.
  return mosaic_grf_read(files->grf_in, cd, status, false, /*refuse_unholdable=*/false);
}

void tessjoin_read_geom(TessjoinParams* params, TessjoinFiles* files, TessjoinTiles* tiles,
                        ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  GeomReaderSpec spec = join_tile_reader_spec();
  spec.frame_keywords = [&](int k, fitsfile* f, const GeomFrame&, ModuleStatus* s) {
    if (k == 0) first_tile_keywords(params, f, s);
  };
  double unused_cd[4] = {0, 0, 0, 0};
  GeomInput in;
  if (!read_geom_input(files->geom_in, tessjoin_spec(), spec, unused_cd, &in, status)) return;
  tiles->tiles = std::move(in.frames);
}

// Read only for image tiles: coverage tiles are their own statistics.
void tessjoin_get_flist(TessjoinParams* params, TessjoinFiles* files, TessjoinTiles* tiles,
                        ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  if (!params->coverage_list || params->coverage_tiles || files->covg_in[0] == '\0') return;
  if (status->verbose) {
    std::printf(" get_list: file containing Coverage images fits names %s\n", files->covg_in);
  }
  if (!module_read_list(tessjoin_spec(), files->covg_in, ListNames::kInputs, &tiles->covs,
                        status)) {
    return;
  }
  if (tiles->covs.size() != tiles->tiles.size()) {
    std::printf(
        "Num of files in the Coverage file %s does not match with with number of "
        "images\n",
        files->covg_in);
    status->code = module_code(tessjoin_spec().list_function, kMsgMismatch);
    return;
  }
  if (!status->verbose) return;
  for (std::size_t i = 0; i < tiles->covs.size(); ++i) {
    std::printf("i %d Cov image[%s]\n", static_cast<int>(i), tiles->covs[i].c_str());
  }
}
