// tessback's frame input: the input frame, its regridded frame, coverage
// map, uncertainty images and masks; then the gain and fatal bits.
#include <fitsio.h>

#include <cstddef>
#include <cstdio>
#include <limits>
#include <new>

#include "reproject/tessback/tessback_frame.h"
#include "support/common/fits_file.h"
#include "support/geometry/frame_pixels.h"
#include "support/geometry/read_mask.h"

namespace {

// Records the code under the read step's function number and returns false, for use in a return
// statement.
bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTbFnReadData, message);
  return false;
}

// One FITS image read whole as doubles.
struct ImageRead {
  // Both texts are printf formats with one %s, filled with the path.
  const char* open_text;   // message of a failed open
  const char* alloc_text;  // message of a failed allocation
  bool offsets = false;    // read TWRPOFFX and TWRPOFFY
  // Only prints a warning when the file is not 32-bit float; the read goes on.
  bool warn_bitpix = false;
};

// Sizes the array to n zeros and turns an exhausted memory into a module failure instead of an
// exception that leaves the step.
bool allocate(std::vector<double>* out, std::size_t n, const char* text, const char* path,
              ModuleStatus* s) {
  try {
    out->assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    std::printf(text, path);
    return fail(s, kTbMsgMalloc);
  }
  return true;
}

// Both reads share st, so a failed first read turns the second into a no-op and one test covers
// the two keywords.
bool read_offsets(fitsfile* f, const char* path, TessbackOptions* o, ModuleStatus* s) {
  int st = 0;
  fits_read_key(f, TINT, "TWRPOFFX", &o->offset_x, nullptr, &st);
  fits_read_key(f, TINT, "TWRPOFFY", &o->offset_y, nullptr, &st);
  if (st == 0) return true;
  std::printf("read_data: Error reading keyword TWRPOFFX for %s \n", path);
  return fail(s, kTbMsgKeywordRead);
}

// Reads axes, checks the type, takes the offsets if asked, then allocates and reads all planes.
// The axes are handed back for the caller's size checks. On false s->code is set, and out may
// already have been resized.
bool read_image(const char* path, const ImageRead& how, long axes[3], std::vector<double>* out,
                TessbackOptions* o, ModuleStatus* s) {
  skyweave::FitsFile f;
  int st = 0;
  if (skyweave::open_fits_input(f.out(), path, &st) != 0) {
    std::printf(how.open_text, path);
    return fail(s, kTbMsgFopen);
  }
  if (!frame_read_axes(f.get(), axes)) {
    std::printf("read_data: Error reading keywords for %s \n", path);
    return fail(s, kTbMsgKeywordRead);
  }
  int bitpix = 0;
  st = 0;
  fits_get_img_type(f.get(), &bitpix, &st);
  if (how.warn_bitpix && bitpix != FLOAT_IMG) {
    std::printf("Warning: Bitpix = %d, Input Fits data is not floating point\n", bitpix);
  }
  if (how.offsets && !read_offsets(f.get(), path, o, s)) return false;
  // The cast on the first factor makes the whole product std::size_t; 256 x 256 x 1 gives 65536
  // values.
  const std::size_t n = static_cast<std::size_t>(axes[0]) * axes[1] * axes[2];
  if (!allocate(out, n, how.alloc_text, path, s)) return false;
  if (!frame_read_pixels(f.get(), n, out)) return fail(s, kTbMsgRead);
  return true;
}

// Compares the first two axes only; a third axis is not looked at.
bool same_plane(const long a[3], int nx, int ny) { return a[0] == nx && a[1] == ny; }

constexpr const char* kSizeText = "read_data: %s differs in size from the interpolated image\n";

// The regridded frame comes first because its size is the measure for its coverage and
// uncertainty. Last, that size must equal the one in the options.
bool read_regridded_set(TessbackArrays* a, const TessbackFrame* fr, TessbackOptions* o,
                        ModuleStatus* s) {
  const ImageRead frame_read{"read_data: Error opening file %s \n",
                             "Error in allocating memory for image %s read\n", true, true};
  long axes[3] = {0, 0, 1};
  if (!read_image(fr->regridded, frame_read, axes, &a->regridded, o, s)) return false;
  // Kept apart because axes is overwritten by the reads below.
  const int w = static_cast<int>(axes[0]), h = static_cast<int>(axes[1]);
  const ImageRead other{"read_data: Error opening file %s \n",
                        "Error in allocating memory for image %s read\n", false, true};
  const char* names[2] = {fr->coverage, fr->regridded_unc};
  std::vector<double>* arrays[2] = {&a->coverage, &a->regridded_unc};
  for (int k = 0; k < 2; ++k) {
    // An unnamed companion is skipped and its array left as it was.
    if (names[k][0] == '\0') continue;
    if (!read_image(names[k], other, axes, arrays[k], o, s)) return false;
    if (!same_plane(axes, w, h)) {
      std::printf(kSizeText, names[k]);
      return fail(s, kTbMsgDims);
    }
  }
  // The repair sizes the outputs and indexes these arrays by the options' size, so a frame of
  // another size would be read out of step or past its end.
  if (w != o->regridded_nx || h != o->regridded_ny) {
    std::printf(kSizeText, fr->regridded);
    return fail(s, kTbMsgDims);
  }
  return true;
}

// An empty path is not an error: the plane stays all zero, so no bit is set for any pixel. After a
// failed read the plane is emptied.
bool read_one_mask(const char* path, const char* which, int nx, int ny, std::vector<short>* plane,
                   ModuleStatus* s) {
  plane->assign(static_cast<std::size_t>(nx) * ny, 0);
  if (path[0] == '\0') return true;
  int mask_status = 0;
  read_mask(path, nx, ny, s->verbose, plane, &mask_status);
  if (mask_status == 0) return true;
  plane->clear();
  if (s->verbose) std::printf(" read_data: Error in reading %s File: %s\n", which, path);
  // The mask reader's own status is passed on as it is, not wrapped by fail.
  s->code = mask_status;
  return false;
}

// Needs fr->naxes, so it runs after the input image is read. RMASK is always given a plane; the
// other three get one only if their present flag is set, and tessback_prepare tests the same flags
// before indexing them.
bool read_masks(const TessbackFrame* fr, TessbackOptions* o, ModuleStatus* s) {
  const int nx = fr->naxes[0], ny = fr->naxes[1];
  if (!read_one_mask(fr->rmask, "RMASK", nx, ny, &o->rmask, s)) return false;
  if (o->pmask_present && !read_one_mask(fr->pmask, "PMASK", nx, ny, &o->pmask, s)) return false;
  if (o->dmask_present && !read_one_mask(fr->dmask, "DMASK", nx, ny, &o->dmask, s)) return false;
  if (o->bmask_present && !read_one_mask(fr->bmask, "BMASK", nx, ny, &o->bmask, s)) return false;
  return true;
}

}  // namespace

// Loads everything the repair needs for one frame, with the input image first because it sets
// naxes. Each failure ends the step with the status already set.
void tessback_read_data(TessbackArrays* a, TessbackFrame* fr, TessbackOptions* o, ModuleStatus* s) {
  if (module_inherits_failure(s)) return;
  if (s->verbose) std::printf("read_data: Reading input data from FITS file %s\n", fr->image);
  const ImageRead input{"read_data: Error opening file %s \n",
                        "Error in allocating memory for image %s read\n"};
  long axes[3] = {0, 0, 1};
  if (!read_image(fr->image, input, axes, &a->image, o, s)) return;
  for (int k = 0; k < 3; ++k) fr->naxes[k] = static_cast<int>(axes[k]);
  if (s->verbose) {
    std::printf("%d %d %d\nread_data: Input FITS file read successfully: %s\n", fr->naxes[0],
                fr->naxes[1], fr->naxes[2], fr->image);
  }
  // A negative frame index asks for the input image and its size only; the regridded set,
  // uncertainty and masks are not read.
  if (o->frame_index < 0) return;
  if (!read_regridded_set(a, fr, o, s)) return;
  if (fr->unc[0] != '\0') {
    const ImageRead unc{"read_data: Error opening %s \n",
                        "Error in allocating memory for Unc image %s read\n"};
    if (!read_image(fr->unc, unc, axes, &a->unc, o, s)) return;
    // All three axes must agree, because the uncertainty is later indexed with the image's own
    // pixel index.
    if (axes[0] != fr->naxes[0] || axes[1] != fr->naxes[1] || axes[2] != fr->naxes[2]) {
      fail(s, kTbMsgDims);
      return;
    }
  }
  read_masks(fr, o, s);
}

// Runs after tessback_read_data and changes the arrays in place: first the gain, then the blanking
// of pixels with fatal bits. RMASK is not applied here; the repair tests it.
void tessback_prepare(const TessbackFrame* fr, const TessbackOptions* o, TessbackArrays* a,
                      ModuleStatus* s) {
  if (module_inherits_failure(s)) return;
  // Counts one plane, naxes[0] * naxes[1], so the gain and masks act on the first plane.
  const std::size_t n = static_cast<std::size_t>(fr->naxes[0]) * fr->naxes[1];
  if (o->gain_given) {
    // The gain is indexed by the image's pixel number, so equal sizes must be ensured before the
    // loop.
    if (fr->gain_naxes[0] != fr->naxes[0] || fr->gain_naxes[1] != fr->naxes[1]) {
      std::printf("Unmatched size of Gain Correction and BCD images\n");
      fail(s, kTbMsgDims);
      return;
    }
    for (std::size_t k = 0; k < n; ++k) a->image[k] *= o->gain[k];
  }
  // NaN is the blank mark the repair looks for: a pixel blanked here is skipped there even if
  // RMASK rejects it.
  const double blank = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t k = 0; k < n; ++k) {
    // One shared bit is enough: mask 6 with fatal bits 4 gives 4 and blanks the pixel, mask 3
    // gives 0 and keeps it. The present flag comes first so that a plane never read is not
    // indexed.
    const bool fatal = (o->pmask_present && (static_cast<int>(o->pmask[k]) & o->pmask_fatal)) ||
                       (o->dmask_present && (static_cast<int>(o->dmask[k]) & o->dmask_fatal)) ||
                       (o->bmask_present && (static_cast<int>(o->bmask[k]) & o->bmask_fatal));
    if (!fatal) continue;
    a->image[k] = blank;
    // The array is empty when the frame has no uncertainty image.
    if (!a->unc.empty()) a->unc[k] = blank;
  }
}
