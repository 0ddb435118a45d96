// The twins' per-frame geometry: header, pointing, world coordinates,
// two-plane record and frame box.
#include <climits>
#include <cstdio>
#include <string>

#include "reproject/common/twin_front.h"
#include "support/common/fits_file.h"
#include "support/common/image_extent.h"
#include "support/geometry/frame_header.h"
#include "support/geometry/frame_pixels.h"
#include "support/header/redefine_pointing.h"

namespace {

constexpr int kMsgTwoPlane = 0x08;

// Joins the geometry function's number and a message into one frame status: message 0x08 comes out
// as 0x130008.
int geom_code(int message) { return module_code(kGeomFunction, message); }

// The header of `path`, reported under the frame's own name `named`.
int read_header(const char* path, const char* named, std::string* header) {
  // A result of 1 means the file did not open and gives 0x140011; every other nonzero result is
  // treated as an unreadable header and gives 0x140015.
  const int r = geom_header_text(path, header);
  if (r == 0) return 0;
  std::printf(r == 1 ? "geom_trans:Error in opening FITS File for %s\n"
                     : "geom_trans:Error in reading FITS File header for %s\n",
              named);
  return module_code(kReadDataFunction, r == 1 ? kReadMsgFopenFailed : kReadMsgBadHeader);
}

// The two changes build on each other: the moving-object replacement works on the text that the
// refinement has already edited. It gets only the raw buffer, so it can overwrite characters but
// cannot lengthen the string. A position needs both coordinates; with just RA or just Dec given,
// the step is skipped.
int apply_pointing(const TwinPointing& p, const char* path, std::string* header, int verbose) {
  // A local status collects the refinement's code, which is then returned as this frame's result
  // and leaves the run's own status untouched.
  ModuleStatus s{0, verbose};
  if (p.redefine && !geom_redefine_pointing(header, path, &s)) return s.code;
  if (p.ra_given && p.dec_given &&
      moving_object_pointing_replacement(header->data(), p.ra, p.dec, verbose) != 0) {
    std::printf("geom_trans: Error in moving_object__pointing for image %s\n", path);
    return geom_code(kGeomMsgWcs);
  }
  return 0;
}

// Needs a record that is already initialised. Index 0 of nx and ny is the frame's plane, index 1
// the GRF's. The second "img" and "ref" lines carry pixel increments, although their label repeats
// that of the sizes.
void echo_setup(const TwoPlaneRecord* rec, const WorldCoor* frame, const WorldCoor* grf) {
  std::printf("2-plane init %d \n", rec->initialised);
  std::printf("img in nx ny %f %f \n", frame->nxpix, frame->nypix);
  std::printf("img in nx ny %f %f \n", frame->xinc, frame->yinc);
  std::printf("ref in nx ny %f %f \n", grf->nxpix, grf->nypix);
  std::printf("ref in nx ny %f %f \n", grf->xinc, grf->yinc);
  std::printf("2-plane nx ny %d %d \n", rec->nx[0], rec->ny[0]);
  std::printf("2-plane nx ny %d %d \n", rec->nx[1], rec->ny[1]);
  std::printf("2-plane nx ny %f %f \n", rec->inc1[0], rec->inc1[1]);
  std::printf("2-plane nx ny %f %f \n", rec->inc2[0], rec->inc2[1]);
}

// The frame's headers: the image's (with tesscast's pointing changes) and,
// when named, the pointing image's.
struct Headers {
  std::string image, pointing;
  bool has_pointing = false;
};

// The frame's pixels are read whole after its box is placed: a frame whose
// pixels cannot be held is refused before its edges are walked.
int check_extent(const char* path) {
  skyweave::FitsFile f;
  int st = 0;
  skyweave::ImageExtent extent;
  if (skyweave::open_fits_input(f.out(), path, &st) != 0) return 0;  // read_header says so
  if (skyweave::image_extent_fits(f.get(), sizeof(float), LLONG_MAX, &extent)) return 0;
  std::printf("geom_trans:Error - %s\n", skyweave::image_extent_refusal(path, extent).c_str());
  return module_code(kReadDataFunction, kReadMsgBadHeader);
}

// The image's header comes first, since check_extent passes silently over a file that does not
// open. tesscast returns before the pointing name is looked at, so has_pointing stays false for
// it.
int read_headers(Twin twin, const TwinGeomInput& in, Headers* h, int verbose) {
  if (int r = read_header(in.image, in.image, &h->image)) return r;
  if (int r = check_extent(in.image)) return r;
  if (twin == Twin::kTesscast) return apply_pointing(in.moves, in.image, &h->image, verbose);
  h->has_pointing = in.pointing != nullptr && in.pointing[0] != '\0';
  // A failure here is printed under the mask's name, because the frame is known by its mask even
  // when the pointing image is at fault.
  if (h->has_pointing) return read_header(in.pointing, in.image, &h->pointing);
  return 0;
}

// Works on a local box and copies it into grid only on success, so a frame without overlap leaves
// the previous frame's box standing. Callers must therefore check the result before using the
// grid's box.
int place_box(Twin twin, const char* path, const TwoPlaneRecord* rec, const WorldCoor* frame,
              TwinGrid* grid, int verbose) {
  FrameBox box;
  const int nx = static_cast<int>(frame->nxpix), ny = static_cast<int>(frame->nypix);
  const int r = Compute_Int_Image_Size(rec, nx, ny, twin_box_rules(twin), verbose, &box);
  if (r != 0) {
    std::printf("Projection  to reference frame fails for %s\n", path);
    return r;
  }
  grid->image_x = box.image_x;
  grid->image_y = box.image_y;
  grid->offset_x = box.offset_x;
  grid->offset_y = box.offset_y;
  if (verbose) {
    std::printf("X Y %d %d \n", box.image_x, box.image_y);
    std::printf("Const X Y %d %d \n", box.image_x, box.image_y);
    std::printf(" Image projected successfully\n");
  }
  return 0;
}

}  // namespace

// Each step feeds the next: headers, then the frame's WCS, then the two-plane record, through
// which the box is finally placed. The first nonzero code ends the frame.
int twin_geom_trans(Twin twin, const TwinGeomInput& in, TwinGrid* grid, TwoPlaneRecord* rec,
                    const WorldCoor* grf, int verbose) {
  if (verbose) std::printf(" geo_trans: Transforming image  [%s]\n", in.image);
  Headers h;
  if (int r = read_headers(twin, in, &h, verbose)) return r;
  skyweave::WcsPtr frame = geom_frame_wcs(h.image);
  if (!frame && h.has_pointing) frame = geom_frame_wcs(h.pointing);
  if (!frame) {
    std::printf("geom_trans: Error initializing WCS structure for image %s\n", in.image);
    return geom_code(kGeomMsgWcs);
  }
  // This choice is separate from the WCS above: with a usable WCS in the mask and a pointing image
  // given, the frame's size comes from the mask while the transform comes from the pointing image.
  const std::string& plane1 = h.has_pointing ? h.pointing : h.image;
  if (Initialize_TwoPlane_FirstDistort(rec, plane1.c_str(), grf) != 0 || rec->initialised != 1) {
    std::printf("geom_trans: Error initializing Two Plane  structure for image %s\n", in.image);
    return geom_code(kMsgTwoPlane);
  }
  if (verbose) echo_setup(rec, frame.get(), grf);
  return place_box(twin, in.image, rec, frame.get(), grid, verbose);
}

bool twin_read_axes(fitsfile* f, TwinFrame* frame) {
  // The third axis starts at 1 so that a two-axis image counts as one plane and the product of the
  // axes stays its pixel count.
  long axes[3] = {0, 0, 1};
  if (!frame_read_axes(f, axes)) return false;
  for (int k = 0; k < 3; ++k) {
    // Tested before the cast to int. With axes 100 and 3000000000 the first is already stored when
    // the second is refused, so frame->naxes means nothing after a false return.
    if (axes[k] > 2147483647L) return false;
    frame->naxes[k] = static_cast<int>(axes[k]);
  }
  return true;
}
