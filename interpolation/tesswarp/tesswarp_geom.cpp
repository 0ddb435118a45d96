// Per-frame geometry: the frame's header, pointing changes, two-plane
// record and footprint on the GRF.
#include <cstdio>
#include <new>
#include <string>

#include "interpolation/tesswarp/tesswarp_steps.h"
#include "support/geometry/frame_box.h"
#include "support/geometry/frame_header.h"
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

// The two-plane set-up; with a single frame and no GRF table the GRF is
// the frame's own grid.
bool setup_planes(const TesswarpOptions* o, const char* path, const std::string& header,
                  TwoPlaneRecord* rec, WorldCoor** grf, ModuleStatus* s) {
  if (o->single_image && !o->grf_named && *grf == nullptr) *grf = geom_frame_wcs(header);
  if (*grf == nullptr ||
      Initialize_TwoPlane_FirstDistort(rec, header.c_str(), *grf) != 0) {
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

}  // namespace

void tesswarp_geom_trans(const char* path, TesswarpOptions* opts, TwoPlaneRecord* rec,
                         WorldCoor** grf, int* nx, int* ny, ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  if (status->verbose) std::printf(" geo_trans: Transforming image  [%s]\n", path);
  std::string header;
  if (!geom_read_header(path, &header, status)) return;
  if (!apply_pointing(opts, path, &header, status)) return;
  WorldCoor* frame = geom_frame_wcs(header);
  if (frame == nullptr) {
    std::printf("geom_trans: Error initializing WCS structure for image %s\n", path);
    status->code = code(kTwMsgWcsImg);
    return;
  }
  const bool ok = setup_planes(opts, path, header, rec, grf, status);
  if (ok && status->verbose) echo_setup(rec, frame, *grf);
  *nx = static_cast<int>(frame->nxpix);
  *ny = static_cast<int>(frame->nypix);
  wcsfree(frame);
  if (!ok) return;
  FrameBox box;
  if (!footprint(path, rec, *nx, *ny, opts, &box, status)) return;
  opts->image_x = box.image_x;
  opts->image_y = box.image_y;
  opts->offset_x = box.offset_x;
  opts->offset_y = box.offset_y;
  if (status->verbose) {
    std::printf("X Y %d %d \n", box.image_x, box.image_y);
    std::printf("Const X Y %d %d \n", box.image_x, box.image_y);
  }
  if (!edges(box, opts, path, status)) return;
  if (status->verbose) std::printf(" Image projected successfully\n");
}
