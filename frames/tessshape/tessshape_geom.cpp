// One frame's footprint on the grid: header, optional refined pointing,
// two-plane record (frame with its SIP distortion onto the GRF) and box.
#include <cstdio>
#include <string>

#include "frames/tessshape/tessshape.h"
#include "support/geometry/frame_header.h"
#include "support/module/module_numbers.h"
#include "support/twoplane/twoplane.h"

namespace {

// A two-plane record released (its WCS clones freed) on every path.
class TwoPlaneOwner {
 public:
  // The empty braces zero the record, so the destructor has defined contents to release even if
  // the set-up never filled it.
  TwoPlaneOwner() : rec_{} {}
  ~TwoPlaneOwner() { Release_TwoPlane(&rec_); }
  // A copy would hold the same WCS clones, and they would be freed twice.
  TwoPlaneOwner(const TwoPlaneOwner&) = delete;
  TwoPlaneOwner& operator=(const TwoPlaneOwner&) = delete;
  TwoPlaneRecord* get() { return &rec_; }

 private:
  TwoPlaneRecord rec_;
};

// Several lines share a label and are told apart by order: the first "img" and "ref" pair gives
// the axis lengths, the second pair the reference pixels.
void print_setup(const TwoPlaneRecord& rec, const WorldCoor* frame, const WorldCoor* grf) {
  std::printf("2-plane init %d \n", rec.initialised);
  std::printf("img in nx ny %f %f \n", frame->nxpix, frame->nypix);
  std::printf("ref in nx ny %f %f \n", grf->nxpix, grf->nypix);
  std::printf("img in nx ny %f %f \n", frame->xrefpix, frame->yrefpix);
  std::printf("ref in nx ny %f %f \n", grf->xrefpix, grf->yrefpix);
  std::printf("2-plane nx ny %d %d \n", rec.nx[0], rec.ny[0]);
  std::printf("2-plane nx ny %d %d \n", rec.nx[1], rec.ny[1]);
  std::printf("2-plane nx ny %f %f \n", rec.inc1[0], rec.inc1[1]);
  std::printf("2-plane nx ny %f %f \n", rec.inc2[0], rec.inc2[1]);
}

}  // namespace

int tessshape_geom_trans(const char* image, TessshapeOptions* opts, const WorldCoor* grf,
                         int verbose) {
  if (verbose) std::printf(" geo_trans: Transforming image  [%s]\n", image);
  // A status of its own keeps this frame's failure out of the run's status; the caller decides
  // from the returned code whether to skip the frame or stop.
  ModuleStatus local{0, verbose};
  std::string header;
  if (!geom_read_header(image, &header, &local)) return local.code;
  // Changes the header text in place, so it must run before the WCS and the two-plane record are
  // built, as both take their pointing from that text.
  if (opts->redefine_pointing && !geom_redefine_pointing(&header, image, &local)) {
    return local.code;
  }
  const skyweave::WcsPtr frame = geom_frame_wcs(header);
  if (frame.get() == nullptr) {
    std::printf("geom_trans: Error initializing WCS structure for image %s\n", image);
    return module_code(kGeomFunction, kGeomMsgWcs);
  }
  // A failed set-up leaves the record unset; the footprint reports it.
  TwoPlaneOwner rec;
  // Works from the header text rather than from the frame's WCS, which serves here for the axis
  // lengths and the verbose print.
  Initialize_TwoPlane_FirstDistort(rec.get(), header.c_str(), grf);
  if (verbose) print_setup(*rec.get(), frame.get(), grf);
  const int nx = module_double_to_int(frame.get()->nxpix);
  const int ny = module_double_to_int(frame.get()->nypix);
  const int code =
      Compute_Int_Image_Size(rec.get(), nx, ny, frame_box_rules_tessshape(), verbose, &opts->box);
  // A frame that does not overlap the grid also comes this way, so the message is printed for it
  // too, although place_frames then carries on with the next frame.
  if (code != 0) {
    std::printf("Projection  to reference frame fails for %s\n", image);
    return code;
  }
  if (verbose) {
    std::printf("X Y %d %d \n", opts->box.image_x, opts->box.image_y);
    std::printf("Const X Y %d %d \n", opts->box.image_x, opts->box.image_y);
    std::printf(" Image projected successfully\n");
  }
  return 0;
}
