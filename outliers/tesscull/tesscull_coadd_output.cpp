// tesscull's co-added tiles: image and uncertainty tiles under the header
// of the first frame of the list, with the tile's place on the GRF.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "outliers/common/mosaic_grf.h"
#include "outliers/tesscull/tesscull.h"
#include "support/common/fits_file.h"
#include "support/common/local_date.h"
#include "support/module/module_naming.h"
#include "support/output/fits_keywords.h"
#include "support/output/fits_output.h"

namespace {

bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTcFnOutput, message);
  return false;
}

// CFITSIO calls do nothing once st is nonzero, so the cards are written without checks in between
// and the single test at the end catches the first failure.
bool write_cards(fitsfile* f, const TesscullParams* p, const std::string& source, int t,
                 const WorldCoor* grf) {
  int st = 0;
  char created[FLEN_COMMENT];
  std::snprintf(created, sizeof created,
                p->median_coadd > 0 ? "TESSCULL Module Version %2.1f median coadded image created"
                                    : "TESSCULL Module Version %2.1f absolute minimum coadded "
                                      "image created",
                kTesscullVersion);
  fits_write_comment(f, created, &st);
  fits_write_comment(f, skyweave::local_date_text().c_str(), &st);
  // fits_update_key replaces a card that is already there and adds it otherwise. That matters
  // because the header copied from the source frame may hold the same keywords with the frame's
  // values. The value is taken by copy, so its address can be handed to CFITSIO.
  auto update_int = [&](const char* key, int v, const char* comment) {
    fits_update_key(f, TINT, key, &v, comment, &st);
  };
  auto update_double = [&](const char* key, double v, const char* comment) {
    fits_update_key(f, TDOUBLE, key, &v, comment, &st);
  };
  const TileSet& tiles = p->tiles;
  int offsets[2] = {tiles.x_offset[t], tiles.y_offset[t]};
  // fits_create_img has already written these structural cards. They are set again after the
  // header copy so that they describe the tile and its 32-bit floating point pixels.
  update_int("NAXIS1", tiles.width[t], " Axis Length");
  update_int("NAXIS2", tiles.height[t], " Axis Length");
  update_int("BITPIX", -32, "Bits per pixel- floating point");
  // A local string is needed because fits_write_key takes a non-const pointer.
  std::string base = module_base_name(source);
  fits_write_key(f, TSTRING, "INT_IMG", &base[0], "input interpolated image", &st);
  fits_write_key(f, TINT, "OFFSET_X", &offsets[0], "Offset relative to GRF", &st);
  fits_write_key(f, TINT, "OFFSET_Y", &offsets[1], "Offset relative to GRF", &st);
  mosaic_write_grf_wcs(f, grf, offsets[0], offsets[1], &st);
  // xinc and yinc are in degrees per pixel, hence the factor 3600: 0.0001 degrees becomes 0.36
  // arcsec.
  update_double("PXSCAL1", grf->xinc * 3600.0, "[arcsec/pix] Scale for axis 1 at CRPIX1, CRPIX2");
  update_double("PXSCAL2", grf->yinc * 3600.0, "[arcsec/pix] Scale for axis 2 at CRPIX1, CRPIX2");
  // The sign is turned for the keyword: a rot of 30 is written as a PA of -30.
  update_double("PA", -grf->rot, "[deg] Position angle of axis 2 (E of N)");
  return st == 0;
}

// The order matters: create the image, copy the source header, write the tile's own cards over it,
// then the pixels, and commit last.
bool write_tile(const TesscullParams* p, fitsfile* source, const std::string& source_name,
                ModuleStatus* s, const WorldCoor* grf, int t, const std::vector<float>& pixels,
                const std::string& name) {
  skyweave::FitsOutput out;
  std::string error;
  int st = 0;
  long naxes[2] = {p->tiles.width[t], p->tiles.height[t]};
  // fits_create_img runs only if create succeeded. When it is the one that fails, error is still
  // empty and the message falls back to the tile's name.
  if (!out.create(name, &error) || fits_create_img(out.get(), FLOAT_IMG, 2, naxes, &st) != 0) {
    std::printf("Error in creating tile file %s\n", error.empty() ? name.c_str() : error.c_str());
    return fail(s, 0x11);
  }
  // There is no fail() here, so the code stays as copy_header_groups left it.
  if (!copy_header_groups(source, out.get(), tesscull_copy_plan(p), s)) return false;
  if (!write_cards(out.get(), p, source_name, t, grf)) return fail(s, kTcMsgKeyword);
  // Counting starts at element 1, as FITS does. The pixels go out in one run with x varying
  // fastest, which matches the y * width + x layout of the arrays.
  skyweave::write_fits_pixels(out.get(), TFLOAT, 1, static_cast<LONGLONG>(pixels.size()),
                              pixels.data(), &st);
  // A failed pixel write skips the commit, because `||` stops at the nonzero st.
  if (st != 0 || !out.commit(&error)) {
    std::printf("Error in writing tile file %s\n", error.empty() ? name.c_str() : error.c_str());
    return fail(s, kTcMsgWriteData);
  }
  return true;
}

}  // namespace

// names->frame must already name the frame whose header is wanted. That file is opened once and
// serves both tiles. The image is committed before the uncertainty tile is begun, so a failure in
// the second leaves the first in place.
bool tesscull_coadd_output(const TesscullParams* params, const TesscullWorkNames* names,
                           ModuleStatus* status, const WorldCoor* grf, int t, bool write_unc,
                           const std::vector<float>& image, const std::vector<float>& unc,
                           const std::string& image_name, const std::string& unc_name) {
  if (status->verbose) {
    std::printf("in file[%s]\n", names->frame.c_str());
    std::printf("outfile[%s]\n", image_name.c_str());
  }
  skyweave::FitsFile source;
  int st = 0;
  if (skyweave::open_fits_input(source.out(), names->frame.c_str(), &st) != 0) {
    return fail(status, 0x11);
  }
  if (!write_tile(params, source.get(), names->frame, status, grf, t, image, image_name)) {
    return false;
  }
  if (!write_unc) return true;
  if (!write_tile(params, source.get(), names->frame, status, grf, t, unc, unc_name)) return false;
  if (status->verbose) std::printf("tesscull_output: Results written to file(s).\n");
  return true;
}
