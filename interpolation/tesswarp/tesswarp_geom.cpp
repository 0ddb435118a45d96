// Per-frame geometry: the frame's header, pointing changes, two-plane
// record and footprint on the GRF.
#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include "interpolation/methods/interp_sed.h"
#include "interpolation/tesswarp/tesswarp_steps.h"
#include "support/geometry/frame_box.h"
#include "support/geometry/frame_header.h"
#include "support/header/header_strings.h"
#include "support/header/redefine_pointing.h"

namespace {

constexpr int code(int message) { return module_code(kTwFnGeom, message); }

bool apply_pointing(const TesswarpOptions* o, const char* path, std::string* header,
                    ModuleStatus* s) {
  if (o->redefine_pointing && !geom_redefine_pointing(header, path, s)) return false;
  if (o->ra_rest_given && o->dec_rest_given &&
      moving_object_pointing_replacement(header->data(), o->ra_rest, o->dec_rest, s->verbose) !=
          0) {
    std::printf("geom_trans: Error in moving_object_pointing for image %s\n", path);
    s->code = code(kTwMsgWcsImg);
    return false;
  }
  return true;
}

// Spectral mode: the frame sits on the slit at its own reference value, the
// crval1 of its row in the spectral GRF table. Without a table there is no
// row (and no grid: the two-plane set-up refuses the frame then).
bool place_on_slit(const TesswarpOptions* o, std::string* header, ModuleStatus* s) {
  if (!o->sed || o->frame_index < 0 ||
      static_cast<std::size_t>(o->frame_index) >= o->crval1_per_frame.size()) {
    return true;
  }
  if (replace_keyword(&(*header)[0], o->crval1_per_frame[o->frame_index], "CRVAL1") !=
      kReplaceDone) {
    std::printf("geom_trans: couldn't replace keyword CRVAL1\n");
    s->code = code(kTwMsgWcsImg);
    return false;
  }
  return true;
}

void echo_setup(const TwoPlaneRecord* rec, const WorldCoor* frame, const WorldCoor* grf) {
  std::printf("2-plane init %d \n", rec->initialised);
  std::printf("img in nx ny %f %f \n", frame->nxpix, frame->nypix);
  std::printf("img in cdelt %f %f \n", frame->xinc, frame->yinc);
  std::printf("ref in nx ny %f %f \n", grf->nxpix, grf->nypix);
  std::printf("ref in cdelt %f %f \n", grf->xinc, grf->yinc);
  std::printf("ref in crpix 1 2 %f %f \n", grf->xrefpix, grf->yrefpix);
  std::printf("2-plane nx ny %d %d \n", rec->nx[0], rec->ny[0]);
  std::printf("2-plane nx ny %d %d \n", rec->nx[1], rec->ny[1]);
  std::printf("2-plane nx ny %f %f \n", rec->inc1[0], rec->inc1[1]);
  std::printf("2-plane nx ny %f %f \n", rec->inc2[0], rec->inc2[1]);
}

// The two-plane set-up, with the frame's WCS made once for the geometry
// and the set-up; with a single frame and no GRF table the GRF is the
// frame's own grid.
bool setup_planes(const TesswarpOptions* o, const char* path, const std::string& header,
                  const WorldCoor* frame, TwoPlaneRecord* rec, WorldCoor** grf,
                  ModuleStatus* s) {
  if (!o->sed && o->single_image && !o->grf_named && *grf == nullptr) {
    *grf = geom_frame_wcs(header).release();  // the run frees it (tesswarp_compute_results)
  }
  // A spectral frame is a linear pair with the grid, placed by its CRVAL1.
  const char* h = header.c_str();
  const bool failed =
      *grf == nullptr || (o->sed ? Initialize_TwoPlane_SED(rec, h, *grf)
                                 : Initialize_TwoPlane_FirstDistortWcs(rec, h, frame, *grf)) != 0;
  if (failed) {
    std::printf("geom_trans: Error initializing Two Plane  structure for image %s\n", path);
    s->code = code(kTwMsgTwoPlane);
    return false;
  }
  return true;
}

bool footprint(const char* path, const TwoPlaneRecord* rec, int nx, int ny,
               const TesswarpOptions* o, FrameBox* box, ModuleStatus* s) {
  if (!o->grf_named) {
    box->image_x = rec->nx[0];
    box->image_y = rec->ny[0];
    return true;
  }
  const int result =
      Compute_Int_Image_Size(rec, nx, ny, frame_box_rules_tesswarp(), s->verbose, box);
  if (result == 0) return true;
  std::printf("Projection  to reference frame fails for %s\n", path);
  s->code = result;
  return false;
}

bool edges(const FrameBox& box, TesswarpOptions* o, const char* path, ModuleStatus* s) {
  try {
    o->edge_x.assign(static_cast<std::size_t>(box.image_x) + 1, 0.0);
    o->edge_y.assign(static_cast<std::size_t>(box.image_y) + 1, 0.0);
  } catch (const std::bad_alloc&) {
    std::printf(
        "geom_trans: Error in allocating memory for interpolated image of the input image %s\n",
        path);
    s->code = code(kTwMsgMalloc);
    return false;
  }
  Compute_Int_Image(box, o->edge_x.data(), o->edge_y.data(), s->verbose);
  return true;
}

// The footprint of plane 1 on the GRF, its results and the edge arrays.
void place_sub_image(const char* path, const TwoPlaneRecord* rec, int nx, int ny,
                     TesswarpOptions* o, ModuleStatus* s) {
  FrameBox box;
  if (!footprint(path, rec, nx, ny, o, &box, s)) return;
  o->image_x = box.image_x;
  o->image_y = box.image_y;
  o->offset_x = box.offset_x;
  o->offset_y = box.offset_y;
  if (s->verbose) {
    std::printf("X Y %d %d \n", box.image_x, box.image_y);
    std::printf("Const X Y %d %d \n", box.image_x, box.image_y);
  }
  if (!edges(box, o, path, s)) return;
  if (s->verbose) std::printf(" Image projected successfully\n");
}

// The spectral method's second pass: plane 1 is the auxiliary frame (the
// window of the GRF that pass 1 filled, described by the header kept from
// pass 1), plane 2 the GRF resampled along the slit, which replaces *grf.
void second_pass(const char* path, TesswarpOptions* o, TwoPlaneRecord* rec, WorldCoor** grf,
                 int* nx, int* ny, ModuleStatus* s) {
  const RegridOptions pass1 = tw_regrid_options(o);
  const skyweave::WcsPtr aux = SED_wcs(&pass1, grf, &o->sed_header[0], s->verbose, s);
  if (!aux) return;
  const bool ok = Initialize_TwoPlane(rec, aux.get(), *grf) == 0;
  if (!ok) {
    std::printf("geom_trans: Error initializing Two Plane  structure for image %s\n", path);
    s->code = code(kTwMsgTwoPlane);
  }
  if (ok && s->verbose) echo_setup(rec, aux.get(), *grf);
  *nx = static_cast<int>(aux->nxpix);
  *ny = static_cast<int>(aux->nypix);
  if (ok) place_sub_image(path, rec, *nx, *ny, o, s);
}

}  // namespace

void tesswarp_geom_trans(const char* path, TesswarpOptions* opts, TwoPlaneRecord* rec,
                         WorldCoor** grf, int* nx, int* ny, ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  if (status->verbose) std::printf(" geo_trans: Transforming image  [%s]\n", path);
  if (opts->sed && opts->sed_second_pass) {
    second_pass(path, opts, rec, grf, nx, ny, status);
    return;
  }
  std::string header;
  if (!geom_read_header(path, &header, status, kTwMsgDims)) return;
  if (!apply_pointing(opts, path, &header, status)) return;
  if (!place_on_slit(opts, &header, status)) return;
  const skyweave::WcsPtr frame = geom_frame_mapping_wcs(header);
  if (!frame) {
    std::printf("geom_trans: Error initializing WCS structure for image %s\n", path);
    status->code = code(kTwMsgWcsImg);
    return;
  }
  const bool ok = setup_planes(opts, path, header, frame.get(), rec, grf, status);
  if (ok && status->verbose) echo_setup(rec, frame.get(), *grf);
  *nx = static_cast<int>(frame->nxpix);
  *ny = static_cast<int>(frame->nypix);
  if (!ok) return;
  // The spectral method edits this header into its auxiliary frame's.
  if (opts->sed && opts->interp_method == 4) opts->sed_header = std::move(header);
  place_sub_image(path, rec, *nx, *ny, opts, status);
}
