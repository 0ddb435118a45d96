// tesssumflag's tile writer: the byte cube and the single-plane mask of one
// tile, each with the header source's keyword groups and the tile's place
// on the GRF, written beside its name and renamed when complete.
#include <cstdio>
#include <ctime>
#include <string>

#include "coadd/tesssumflag/tesssumflag_tile.h"
#include "outliers/common/header_groups.h"
#include "support/common/fits_file.h"
#include "support/common/local_date.h"
#include "support/output/fits_keywords.h"
#include "support/output/fits_output.h"

namespace {

// Writes a finished tile to FITS. The entry point opens the header source once and calls
// write_image for the cube and then for the mask, as the parameters ask. Each image is created,
// given the copied header, then the layout and geometry cards, then the pixels, and is committed
// last. One integer status runs through the cfitsio calls, which do nothing once it is nonzero, so
// a single test can cover a run of card writes. Failures return false with the code left in
// ModuleStatus.
bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTfFnOutput, message);
  return false;
}

HeaderCopyPlan copy_plan(const TesssumflagParams* p) {
  HeaderCopyPlan plan;
  // Failures of the copy are filed under this function code and not under kTfFnOutput, so the exit
  // code tells the two apart.
  plan.function = kTfFnHeaderCopy;
  plan.cd = p->cd;
  plan.groups = {standard_group(), programme_group(),   time_group(),
                 pointing_group(), photometric_group(), data_flow_group()};
  return plan;
}

// For the mask, planes is 1 and has no effect on the file, since the image is then created with
// two axes.
struct Form {
  bool cube;  // the multi-plane byte cube; else the single-plane mask
  int planes;
};

// The size cards and the two COMMENTs after the copied header.
void write_layout(fitsfile* f, const Form& form, int nx, int ny, int* st) {
  // An update replaces a card of the same name and appends one only if there is none, so cards
  // already in the header are not doubled. The value is a parameter because cfitsio wants its
  // address.
  auto update_int = [&](const char* key, int v, const char* comment) {
    fits_update_key(f, TINT, key, &v, comment, st);
  };
  update_int("BITPIX", form.cube ? 8 : 16,
             form.cube ? "Bits per pixel- one byte" : "Bits per pixel- short");
  char created[FLEN_COMMENT];
  std::snprintf(created, sizeof created, "TESSSUMFLAG Module Version %2.1f image created",
                kTesssumflagVersion);
  fits_write_comment(f, created, st);
  fits_write_comment(f, skyweave::local_date_text().c_str(), st);
  if (form.cube) update_int("NAXIS", 3, "STANDARD FITS FORMAT");
  update_int("NAXIS1", nx, "");
  update_int("NAXIS2", ny, "");
  if (form.cube) update_int("NAXIS3", form.planes, "");
}

// The tile's place on the GRF, the bit pattern and the plane bits.
void write_geometry(fitsfile* f, const Form& form, const TesssumflagParams* p, int k,
                    const WorldCoor* grf, int* st) {
  const int ox = p->tiles.x_offset[k], oy = p->tiles.y_offset[k];
  int offsets[2] = {ox, oy};
  fits_write_key(f, TINT, "OFFSET_X", &offsets[0], "Offset relative to GRF", st);
  fits_write_key(f, TINT, "OFFSET_Y", &offsets[1], "Offset relative to GRF", st);
  auto update_double = [&](const char* key, double v, const char* comment) {
    fits_update_key(f, TDOUBLE, key, &v, comment, st);
  };
  auto update_string = [&](const char* key, const char* v, const char* comment) {
    fits_update_key_str(f, key, v, comment, st);
  };
  update_double("CRVAL1", grf->xref, "[deg] RA at CRPIX1,CRPIX2");
  update_double("CRVAL2", grf->yref, "[deg] DEC at CRPIX1,CRPIX2");
  update_string("CTYPE1", grf->ctype[0], "RA projection type");
  update_string("CTYPE2", grf->ctype[1], "DEC projection type");
  char text[FLEN_COMMENT];
  // The scales and the rotation go in as COMMENT text, which WCS readers do not interpret; they
  // are there for people to read.
  std::snprintf(text, sizeof text, "CDELT1 = %f /[deg/pix] Scale for axis 1", grf->xinc);
  fits_write_comment(f, text, st);
  std::snprintf(text, sizeof text, "CDELT2 = %f /[deg/pix] Scale for axis 2", grf->yinc);
  fits_write_comment(f, text, st);
  std::snprintf(text, sizeof text, "CROTA2 = %f /[deg] Orientation of axis 2 (W of N, +=CW)",
                grf->rot);
  fits_write_comment(f, text, st);
  // The sky position in CRVAL stays that of the whole grid, so only the reference pixel moves:
  // 100.5 on the grid is 40.5 in a tile with offset 60. It may well lie outside the tile.
  update_double("CRPIX1", grf->xrefpix - ox, "Reference pixel along axis 1");
  update_double("CRPIX2", grf->yrefpix - oy, "Reference pixel along axis 2");
  update_double("PXSCAL1", grf->xinc * 3600.0, "[arcsec/pix] Scale for axis 1 at CRPIX1, CRPIX2");
  update_double("PXSCAL2", grf->yinc * 3600.0, "[arcsec/pix] Scale for axis 2 at CRPIX1, CRPIX2");
  // CROTA2 is counted west of north and PA east of north, hence the sign change: 10 becomes -10.
  update_double("PA", -grf->rot, "[deg] Position angle of axis 2 (E of N)");
  short pattern = tesssumflag_pattern(*p);
  fits_update_key(f, TSHORT, "USEBIT", &pattern, "Use_Bit_Pattern - bits used in coaddition", st);
  if (!form.cube) return;
  // Keywords count planes from 1 and plane_bits from 0: bits 0 and 2 give PLN1BIT = 0 and PLN2BIT
  // = 2. The list must be the one the tile was built with, or the cards name the wrong planes.
  for (int plane = 1; plane <= form.planes; ++plane) {
    char key[FLEN_KEYWORD], comment[FLEN_COMMENT];
    std::snprintf(key, sizeof key, "PLN%dBIT", plane);
    std::snprintf(comment, sizeof comment, "bit number stored in plane %d", plane);
    int bit = p->plane_bits[static_cast<std::size_t>(plane - 1)];
    fits_update_key(f, TINT, key, &bit, comment, st);
  }
}

bool write_pixels(fitsfile* f, const Form& form, const MaskCoaddTile& tile, int* st) {
  if (form.cube) {
    // Planes lie end to end with x running fastest, which is the FITS order of a cube, so one
    // write from pixel 1 covers them all.
    const auto& bytes = tile.planes();
    skyweave::write_fits_pixels(f, TBYTE, 1, static_cast<LONGLONG>(bytes.size()), bytes.data(), st);
  } else {
    const auto& values = tile.single();
    skyweave::write_fits_pixels(f, TSHORT, 1, static_cast<LONGLONG>(values.size()), values.data(),
                                st);
  }
  return *st == 0;
}

bool write_image(const std::string& target, const Form& form, fitsfile* source,
                 const TesssumflagParams* p, ModuleStatus* s, const WorldCoor* grf, int k,
                 const MaskCoaddTile& tile) {
  skyweave::FitsOutput out;
  std::string error;
  int st = 0;
  long naxes[3] = {tile.nx(), tile.ny(), form.planes};
  // When create fails, the image call is skipped and error holds the reason; when only the image
  // call fails, error is empty and the target name is printed instead.
  if (!out.create(target, &error) || fits_create_img(out.get(), form.cube ? BYTE_IMG : SHORT_IMG,
                                                     form.cube ? 3 : 2, naxes, &st) != 0) {
    std::printf("Error in creating tile file %s\n", error.empty() ? target.c_str() : error.c_str());
    return fail(s, kTfMsgOpen);
  }
  // The copy needs the image created above, and it must precede the layout and geometry cards so
  // that their updates win over copied values. It sets its own code, so fail is not called here,
  // which would overwrite it.
  if (!tesssumflag_copy_hdr(source, out.get(), p, s)) return false;
  write_layout(out.get(), form, tile.nx(), tile.ny(), &st);
  write_geometry(out.get(), form, p, k, grf, &st);
  if (st != 0) return fail(s, kTfMsgKeyword);
  // Commit runs only after the pixels are written. If commit itself fails, the status printed is 0
  // and the second line carries the reason.
  if (!write_pixels(out.get(), form, tile, &st) || !out.commit(&error)) {
    std::printf("Error in writing out the output data: Fits status code = %d\n", st);
    if (!error.empty()) std::printf("%s\n", error.c_str());
    return fail(s, kTfMsgWriteData);
  }
  return true;
}

}  // namespace

bool tesssumflag_copy_hdr(fitsfile* source, fitsfile* target, const TesssumflagParams* params,
                          ModuleStatus* status) {
  if (!copy_header_groups(source, target, copy_plan(params), status)) return false;
  if (status->verbose) std::printf(" KEYWORDS written \n");
  return true;
}

bool tesssumflag_output(const TesssumflagNames* names, const TesssumflagParams* params,
                        ModuleStatus* status, const WorldCoor* grf, int k,
                        const MaskCoaddTile& tile) {
  if (module_inherits_failure(status)) return false;
  skyweave::FitsFile source;
  int st = 0;
  if (skyweave::open_fits_input(source.out(), names->source.c_str(), &st) != 0) {
    return fail(status, kTfMsgOpen);
  }
  // This sets the length of the cube's third axis, while the number of bytes written comes from
  // the tile, so both must rest on the same bit list.
  const int planes = static_cast<int>(params->plane_bits.size());
  if (params->multi_plane &&
      !write_image(names->first, Form{true, planes}, source.get(), params, status, grf, k, tile)) {
    return false;
  }
  // The cube is already committed by now, so a failure here leaves it in place.
  if (params->single_plane &&
      !write_image(names->single, Form{false, 1}, source.get(), params, status, grf, k, tile)) {
    return false;
  }
  if (status->verbose) std::printf("tesssumflag_output: Results written to file(s).\n");
  return true;
}
