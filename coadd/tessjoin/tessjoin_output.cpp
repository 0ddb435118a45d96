// tessjoin's mosaic writer: the template tile's whole header, in its card
// order, corrected to the GRF (size, reference point, projection), with
// the GRF's rotation and scale recorded as COMMENT cards only, so the sky
// mapping rests on the CD cards the tile writers put there. The file is
// written under a temporary name and takes its name only when complete.
#include <cstdio>
#include <ctime>
#include <string>

#include "coadd/common/join_tiles.h"
#include "coadd/tessjoin/tessjoin.h"
#include "support/common/fits_file.h"
#include "support/common/local_date.h"
#include "support/output/fits_keywords.h"
#include "support/output/fits_output.h"

namespace {

bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTjFnOutput, message);
  return false;
}

// Steps 5 to 10 of the header: false at the first card that fails.
bool correct_header(fitsfile* f, const TessjoinParams* p, const WorldCoor* grf) {
  int st = 0;
  for (const char* key :
       {"CROTA2", "CDELT1", "CDELT2", "OFFSET_X", "OFFSET_Y", "MINCOV", "MAXCOV", "MEDCOV"}) {
    fits_delete_key(f, key, &st);
    if (st == KEY_NO_EXIST) st = 0;
    if (st != 0) return false;
  }
  char text[FLEN_COMMENT];
  std::snprintf(text, sizeof text, "TESSJOIN Module Version %2.1f image created", kTessjoinVersion);
  fits_write_comment(f, text, &st);
  fits_write_comment(f, skyweave::local_date_text().c_str(), &st);
  int nx = static_cast<int>(grf->nxpix), ny = static_cast<int>(grf->nypix);
  int bitpix = p->bitpix;
  fits_update_key(f, TINT, "NAXIS1", &nx, " Axis Length", &st);
  fits_update_key(f, TINT, "NAXIS2", &ny, " Axis Length", &st);
  fits_update_key(f, TINT, "BITPIX", &bitpix, "Bits per pixel- floating point", &st);
  auto update_double = [&](const char* key, double v, const char* comment) {
    fits_update_key(f, TDOUBLE, key, &v, comment, &st);
  };
  auto update_string = [&](const char* key, const char* v, const char* comment) {
    fits_update_key_str(f, key, v, comment, &st);
  };
  update_double("CRVAL1", grf->xref, "[deg] RA at CRPIX1,CRPIX2");
  update_double("CRVAL2", grf->yref, "[deg] DEC at CRPIX1,CRPIX2");
  update_double("CRPIX1", grf->xrefpix, "Reference pixel along axis 1");
  update_double("CRPIX2", grf->yrefpix, "Reference pixel along axis 2");
  update_string("CTYPE1", grf->ctype[0], "RA projection type");
  update_string("CTYPE2", grf->ctype[1], "DEC projection type");
  std::snprintf(text, sizeof text, "CROTA2 = %f /[deg] Orientation of axis 2 (W of N, +=CW)",
                grf->rot);
  fits_write_comment(f, text, &st);
  std::snprintf(text, sizeof text, "CDELT1 = %f /[deg/pix] Scale for axis 1", grf->xinc);
  fits_write_comment(f, text, &st);
  std::snprintf(text, sizeof text, "CDELT2 = %f /[deg/pix] Scale for axis 2", grf->yinc);
  fits_write_comment(f, text, &st);
  if (p->coverage_list || p->coverage_tiles) {
    float stats[3] = {p->mincov, p->maxcov, p->medcov};
    fits_update_key(f, TFLOAT, "MINCOV", &stats[0], "Minimum coverage in AOR", &st);
    fits_update_key(f, TFLOAT, "MAXCOV", &stats[1], "Maximum coverage in AOR", &st);
    fits_update_key(f, TFLOAT, "MEDCOV", &stats[2], "Median  coverage in AOR", &st);
  }
  // The data unit follows the corrected size and BITPIX.
  fits_set_hdustruc(f, &st);
  return st == 0;
}

// The FITS library converts to the file's BITPIX and fails a value that
// does not fit it.
bool write_pixels(fitsfile* f, const TessjoinMosaic& m) {
  if (m.unrepresentable) return false;
  int st = 0;
  const LONGLONG n = static_cast<LONGLONG>(m.nx) * m.ny;
  if (m.float_mode) {
    skyweave::write_fits_pixels(f, TFLOAT, 1, n, m.values.data(), &st);
  } else {
    skyweave::write_fits_pixels(f, TLONGLONG, 1, n, m.sums.data(), &st);
  }
  return st == 0;
}

}  // namespace

void tessjoin_output(const TessjoinNames* names, const TessjoinParams* params, ModuleStatus* status,
                     const WorldCoor* grf, const TessjoinMosaic& mosaic) {
  if (module_inherits_failure(status)) return;
  skyweave::FitsFile source;
  skyweave::FitsOutput out;
  switch (
      join_output_start(names->template_tile, names->output, status->verbose != 0, &source, &out)) {
    case JoinOutputStart::kOpenFailed:
      fail(status, kTjMsgOpen);
      return;
    case JoinOutputStart::kHeaderCopyFailed:
      fail(status, kTjMsgHeaderCopy);
      return;
    case JoinOutputStart::kStarted:
      break;
  }
  std::string error;
  if (!correct_header(out.get(), params, grf)) {
    fail(status, kTjMsgKeyword);
    return;
  }
  if (!write_pixels(out.get(), mosaic) || !out.commit(&error)) {
    std::printf("Error in writing output image\n");
    if (!error.empty()) std::printf("%s\n", error.c_str());
    fail(status, kTjMsgWriteData);
  }
}
