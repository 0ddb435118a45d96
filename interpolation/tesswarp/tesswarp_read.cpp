// Frame input: pixels, uncertainty image and bit masks of one frame.
#include <fitsio.h>

#include <climits>
#include <cstdio>
#include <new>
#include <vector>

#include "interpolation/tesswarp/tesswarp_steps.h"
#include "support/common/checked_size.h"
#include "support/common/fits_file.h"
#include "support/geometry/frame_pixels.h"
#include "support/geometry/read_mask.h"

namespace {

// Loads one frame into memory as doubles, with its optional uncertainty image and bit masks, and
// checks that the sizes agree. The image is read first because its axes set the frame's size,
// which the uncertainty and mask readers rely on. Frame 0 also fixes the size that later frames
// must match, so it has to be read before them. The first failure sets the status code and ends
// the read.
constexpr int code(int message) { return module_code(kTwFnReadData, message); }

// Turns a failed allocation into false so that the caller can name the file in its message. The
// vector is refilled with zeros, whatever an earlier frame left in it.
bool allocate(std::vector<double>* v, std::size_t n) {
  try {
    v->assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool read_image(const TesswarpOptions* o, TesswarpFrameNames* fr, std::vector<double>* image,
                ModuleStatus* s) {
  if (s->verbose) std::printf("read_data: Reading input data from FITS file %s\n", fr->image);
  int fits_status = 0;
  skyweave::FitsFile f;
  if (skyweave::open_fits_input(f.out(), fr->image, &fits_status) != 0) {
    std::printf("read_data: Error opening file %s \n", fr->image);
    s->code = code(kTwMsgFopen);
    return false;
  }
  if (s->verbose) std::printf("read_data: Reading Keywords \n");
  long axes[3];
  if (!frame_read_axes(f.get(), axes)) {
    std::printf("read_data: Error reading keywords for %s \n", fr->image);
    s->code = code(kTwMsgKeywordRead);
    return false;
  }
  // Must come before the casts below: long can be wider than int, and a larger axis would not
  // survive the conversion.
  if (axes[0] > INT_MAX || axes[1] > INT_MAX || axes[2] > INT_MAX) {
    std::printf("read_data: Error - %s has %ld x %ld x %ld pixels, more than %d on an axis\n",
                fr->image, axes[0], axes[1], axes[2], INT_MAX);
    s->code = code(kTwMsgDims);
    return false;
  }
  fr->nx = static_cast<int>(axes[0]);
  fr->ny = static_cast<int>(axes[1]);
  fr->nz = static_cast<int>(axes[2]);
  if (s->verbose) std::printf("NX = %d\nNY = %d\nNZ = %d\n", fr->nx, fr->ny, fr->nz);
  // Mask planes, gain and area map are sized by the first frame.
  if (o->frame_index > 0 && (fr->nx != o->first_nx || fr->ny != o->first_ny)) {
    std::printf("read_data: Error - %s has %d x %d pixels, the first frame %d x %d\n", fr->image,
                fr->nx, fr->ny, o->first_nx, o->first_ny);
    s->code = code(kTwMsgDims);
    return false;
  }
  std::size_t n = 0;
  // Axes that each fit an int can still overflow together: three of 3000000 give 2.7e19 pixels,
  // more than a 64-bit size can count. The test runs first, so allocate is reached only with a
  // valid n.
  if (!skyweave::checked_array_size({axes[0], axes[1], axes[2]}, sizeof(double), &n) ||
      !allocate(image, n)) {
    std::printf("Error in allocating memory for image %s read\n", fr->image);
    s->code = code(kTwMsgMalloc);
    return false;
  }
  if (!frame_read_pixels(f.get(), n, image)) {
    s->code = code(kTwMsgRead);
    return false;
  }
  if (s->verbose) {
    std::printf("read_data: Input FITS file read successfully: %s\n", fr->image);
    std::printf("read_data: NX = %d\nread_data: NY = %d\nread_data: Num_Frames = %d\n", fr->nx,
                fr->ny, fr->nz);
  }
  return true;
}

// Needs read_image to have succeeded for the same frame, since the size comes from fr. That call
// has already checked the product for overflow, so it is formed here without a test; the cast
// makes the whole product a size_t.
bool read_uncertainty(const TesswarpFrameNames* fr, std::vector<double>* unc, ModuleStatus* s) {
  const std::size_t n = static_cast<std::size_t>(fr->nx) * fr->ny * fr->nz;
  if (!allocate(unc, n)) {
    std::printf("Error in allocating memory for Unc image %s read\n", fr->unc);
    s->code = code(kTwMsgMalloc);
    return false;
  }
  int fits_status = 0;
  skyweave::FitsFile f;
  if (skyweave::open_fits_input(f.out(), fr->unc, &fits_status) != 0) {
    std::printf("read_data: Error opening %s \n", fr->unc);
    s->code = code(kTwMsgFopen);
    return false;
  }
  long axes[3];
  if (!frame_read_axes(f.get(), axes)) {
    std::printf("read_data: Error reading keywords for %s \n", fr->unc);
    s->code = code(kTwMsgKeywordRead);
    return false;
  }
  // The number of planes must match as well, because n was computed from the image's three axes
  // and is used to read this file.
  if (axes[0] != fr->nx || axes[1] != fr->ny || axes[2] != fr->nz) {
    s->code = code(kTwMsgDims);
    return false;
  }
  if (!frame_read_pixels(f.get(), n, unc)) {
    s->code = code(kTwMsgRead);
    return false;
  }
  if (s->verbose) std::printf("Input image Uncertainty file read successfully..continue\n");
  return true;
}

// The plane points at the vector in the options, so reading fills it in place and the loop can
// recognise the PMASK by its address.
struct MaskKind {
  const char* letter;
  const char* name;
  std::vector<short>* plane;
};

// PMASK (a single file is read with the first frame only), DMASK, BMASK.
void read_masks(TesswarpOptions* o, const TesswarpFrameNames* fr, ModuleStatus* s) {
  const MaskKind kinds[3] = {
      {"P", fr->pmask, &o->pmask}, {"D", fr->dmask, &o->dmask}, {"B", fr->bmask, &o->bmask}};
  for (const MaskKind& k : kinds) {
    // An empty name means no such mask for this frame; its plane is left as it was.
    if (k.name[0] == '\0') continue;
    // The plane read with frame 0 stays in the options and serves the later frames.
    if (k.plane == &o->pmask && o->pmask_single && o->frame_index > 0) continue;
    int mask_status = 0;
    // Only nx and ny are passed, so the mask is sized by one image plane even when the frame has
    // several.
    read_mask(k.name, fr->nx, fr->ny, s->verbose, k.plane, &mask_status);
    if (mask_status != 0) {
      // The mask reader's status is passed on as it is, not wrapped by code(). It is set whether
      // or not the message is printed, and the masks after this one are not read.
      s->code = mask_status;
      if (s->verbose) {
        std::printf(" read_data: Error in reading %sMASK File: %s\n", k.letter, k.name);
      }
      return;
    }
  }
}

}  // namespace

void tesswarp_read_data(std::vector<double>* image, std::vector<double>* unc,
                        TesswarpFrameNames* frame, TesswarpOptions* opts, ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  // Leaves the vector empty for a frame without an uncertainty image, so that values of an earlier
  // frame cannot be taken for its own.
  unc->clear();
  if (!read_image(opts, frame, image, status)) return;
  // With a negative index only the pixels are read: the first frame's size, the uncertainty and
  // the masks stay untouched.
  if (opts->frame_index < 0) return;
  // Has to follow read_image, which sets nx and ny, and is what later frames are compared with.
  if (opts->frame_index == 0) {
    opts->first_nx = frame->nx;
    opts->first_ny = frame->ny;
  }
  if (frame->unc[0] != '\0' && !read_uncertainty(frame, unc, status)) return;
  read_masks(opts, frame, status);
}
