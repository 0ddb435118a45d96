// tesscarve's frame geometry: the frame's WCS from its row, the two-plane
// record from the large image to the frame, the frame box at offsets 0,
// and the area-overlap fill through the shared method-1 kernel.
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>

#include "interpolation/methods/area_overlap.h"
#include "reproject/tesscarve/tesscarve.h"
#include "support/geometry/frame_box.h"
#include "support/twoplane/header_wcs.h"

namespace {

// An absent column, numbered -1, reads as 0.0, so an optional value such as crota2 can be missing
// without a test at the caller.
double number(const TesscarveColumnList* columns, int column, int row) {
  if (column < 0) return 0.0;
  return (*columns)[static_cast<std::size_t>(column)].cells[static_cast<std::size_t>(row)].number;
}

// Cuts the padding from a cell: "  TAN " gives "TAN", and a blank cell gives an empty string.
std::string first_word(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  in >> word;
  return word;
}

}  // namespace

skyweave::WcsPtr get_grf_wcs(int i, const TesscarveOptions*, const TesscarveColumns* c,
                             const TesscarveColumnList* columns, ModuleStatus* s) {
  const double crval1 = number(columns, c->crval1, i), crval2 = number(columns, c->crval2, i);
  const double crpix1 = number(columns, c->crpix1, i), crpix2 = number(columns, c->crpix2, i);
  double cdelt1 = number(columns, c->cdelt1, i), cdelt2 = number(columns, c->cdelt2, i);
  const double crota2 = number(columns, c->crota2, i);
  const int naxis1 = static_cast<int>(number(columns, c->naxis1, i));
  const int naxis2 = static_cast<int>(number(columns, c->naxis2, i));
  // Indexed without a test for -1: check_columns makes a missing proj_type a failure, and the
  // frame loop does not start after one.
  const std::string proj = first_word(
      (*columns)[static_cast<std::size_t>(c->proj_type)].cells[static_cast<std::size_t>(i)].text);
  double cd[4] = {number(columns, c->cd1_1, i), number(columns, c->cd1_2, i),
                  number(columns, c->cd2_1, i), number(columns, c->cd2_2, i)};
  // With a full CD matrix the scale comes from it, so cdelt values in the table are ignored.
  if (c->all_cd) cdelt1 = cdelt2 = 0.0;
  std::string ctype1 = "RA---" + proj, ctype2 = "DEC--" + proj;
  if (s->verbose) {
    std::printf("GRF input for Image # %d: \n", i + 1);
    std::printf("PROJTYPE = [%s] \n", proj.c_str());
    std::printf("CRVAL1 = %f \nCRVAL2 = %f \n", crval1, crval2);
    std::printf("CRPIX1 = %f \nCRPIX2 = %f \n", crpix1, crpix2);
    std::printf("CDELT1 = %f \nCDELT2 = %f \n", cdelt1, cdelt2);
    std::printf("NAXIS1 = %d \nNAXIS2 = %d \n", naxis1, naxis2);
    std::printf("CDS_IN %d\n", c->all_cd);
    if (c->all_cd) {
      for (int k = 0; k < 4; ++k) std::printf("i cd  %d %e\n", k, cd[k]);
    }
    std::printf("ctype 1 2 [%s] [%s]\n", ctype1.c_str(), ctype2.c_str());
  }
  // libwcs takes the CTYPE strings as writable char pointers, hence &ctype1[0]. A null CD matrix
  // makes it build scale and rotation from cdelt and crota2; three cd columns out of four count as
  // none. The last two arguments fix equinox and epoch at 2000.
  skyweave::WcsPtr wcs(wcskinit(naxis1, naxis2, &ctype1[0], &ctype2[0], crpix1, crpix2, crval1,
                                crval2, c->all_cd ? cd : nullptr, cdelt1, cdelt2, crota2, 2000,
                                2000.0));
  if (wcs) wcs->distcode = 0;
  return wcs;
}

int tesscarve_geom_trans(const char* header, TesscarveOptions* o, TwoPlaneRecord* rec,
                         const WorldCoor* frame_wcs, int verbose) {
  {
    // Made only to tell a header without a WCS (0x130009) from a failed record set-up (0x130008);
    // it is released at the closing brace, before the record is built.
    skyweave::WcsPtr large(skyweave::wcs_from_header(header));
    if (!large) return module_code(kTcvFnGeomTrans, kTcvMsgWcsImg);
  }
  if (Initialize_TwoPlane_FirstDistort(rec, header, frame_wcs) != 0) {
    return module_code(kTcvFnGeomTrans, kTcvMsgTwoPlane);
  }
  // The orders and coefficients are those read_sip_table stored. When the table has no order key,
  // sip is 0 and this call is skipped.
  if (o->sip && SetDistortionPlaneSecond(rec, o->a_order, o->a.data(), o->b_order, o->b.data(),
                                         o->ap_order, o->ap.data(), o->bp_order, o->bp.data(),
                                         frame_wcs->xrefpix, frame_wcs->yrefpix) != 0) {
    return module_code(kTcvFnGeomTrans, kTcvMsgTwoPlane);
  }
  if (verbose) {
    std::printf("2-plane init %d \n", rec->direct);
    std::printf("img in nx ny %f %f \n", rec->inc1[0], rec->inc1[1]);
    std::printf("ref in nx ny %f %f \n", rec->inc2[0], rec->inc2[1]);
    std::printf("2-plane nx ny %d %d \n", rec->nx[0], rec->ny[0]);
    std::printf("2-plane nx ny %f %f \n", frame_wcs->nxpix, frame_wcs->nypix);
  }
  FrameBox box;
  box.image_x = o->image_x = static_cast<int>(frame_wcs->nxpix);
  box.image_y = o->image_y = static_cast<int>(frame_wcs->nypix);
  o->offset_x = o->offset_y = 0.0;
  if (verbose) {
    std::printf("X Y %d %d \n", box.image_x, box.image_y);
    std::printf("Const X Y %d %d \n", 0, 0);
  }
  try {
    // A line of n pixels has n + 1 borders, so a frame 3 pixels wide needs 4 edge values.
    o->edge_x.assign(static_cast<std::size_t>(box.image_x) + 1, 0.0);
    o->edge_y.assign(static_cast<std::size_t>(box.image_y) + 1, 0.0);
  } catch (const std::exception&) {  // no memory, or a negative size
    std::printf("geom_trans: Error in allocating memory for interpolated image \n");
    return module_code(kTcvFnGeomTrans, kTcvMsgMalloc);
  }
  Compute_Int_Image(box, o->edge_x.data(), o->edge_y.data(), verbose);
  if (verbose) std::printf(" Image projected successfully\n");
  return 0;
}

// tesscarve_geom_trans must have run for this row, as the size, the edges and the record all come
// from it. The record is passed by value; the caller releases its own after the return.
void do_interp(const TesscarveOptions* o, const ModuleStatus* s, const TesscarveImage* image,
               TwoPlaneRecord rec, const double* pixels, double* frame) {
  // The kernel is given a coverage plane beside the image; it is dropped on return, since the
  // output step takes none. The cast on the first factor makes the product a size_t one, which int
  // could not always hold.
  std::vector<double> covered(static_cast<std::size_t>(o->image_x) * o->image_y, 0.0);
  Interp1Input in;
  in.nx = image->nx;
  in.ny = image->ny;
  in.image = pixels;
  Interp1Output out;
  out.image_x = o->image_x;
  out.image_y = o->image_y;
  out.xe = o->edge_x.data();
  out.ye = o->edge_y.data();
  out.image = frame;
  out.covg = covered.data();
  interp1_kernel(&rec, in, out, s->verbose);
}
