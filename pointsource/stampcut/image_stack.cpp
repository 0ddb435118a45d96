// The image stack: every image of the list read once as floats with its
// masks applied, with the header keywords its stamps inherit.
#include <fitsio.h>

#include <cstring>

#include "pixcore/file.h"
#include "pixcore/fits_image.h"
#include "pixcore/status.h"
#include "pointsource/stampcut/stampcut.h"

namespace stampcut {

namespace {

// A string keyword, or false when the header lacks it.
bool read_string(pixcore::FitsInputImage& image, const char* key, std::string* value) {
  // FLEN_VALUE is CFITSIO's length for a keyword value, with its terminator.
  char text[FLEN_VALUE] = "";
  int status = 0;
  image.ReadKey(key, text, TSTRING, &status);
  if (status != 0) return false;
  *value = text;
  return true;
}

// Doubles of the keys into values; true when every one was read.
bool read_doubles(pixcore::FitsInputImage& image, const char* const* keys, int n, double* values) {
  bool all = true;
  for (int k = 0; k < n; ++k) {
    // Each key starts with a status of its own, so that one missing keyword does not spoil the
    // reads after it.
    int status = 0;
    image.ReadKey(keys[k], &values[k], TDOUBLE, &status);
    all = all && status == 0;
  }
  return all;
}

}  // namespace

// Image i comes from line i + 1 of the list, and its place in the vector is kept for the whole
// run: it is also the index the transformer is asked with.
ImageStack::ImageStack(pixcore::File& image_list, char const** mask_list, char const** mask_value,
                       char const** n_masks, char const** pmask, char const** pmask_value) {
  // An unterminated last line names an image too.
  const int n = image_list.NumberLines();
  // An empty list, or a negative count, gives a stack of no images. An image yields at most one
  // stamp a point, so one index slot per image is enough.
  images.resize(n > 0 ? static_cast<size_t>(n) : 0);
  cropped_image_index.assign(images.size(), 0);
  for (int i = 0; i < n; ++i) {
    ReadImage(i, image_list, mask_list, mask_value, n_masks, pmask, pmask_value);
  }
}

// The masks are laid over the pixels before the copy into out.data at the end; a mask applied
// after it would not reach the stamps.
void ImageStack::ReadImage(int i, pixcore::File& image_list, char const** mask_list,
                           char const** mask_value, char const** n_masks, char const** pmask,
                           char const** pmask_value) {
  Image& out = images[static_cast<size_t>(i)];
  char line[pixcore::File::kMaxLineLength + 1] = "";
  image_list.ReadListLine(line, i + 1);
  out.name = line;
  pixcore::FitsInputImage image(line, pixcore::kPixelFloat, pixcore::kRequired);
  image.ReadImage();
  // The image's number picks its line in the numbered mask lists. The PMask below is given no
  // number: the same one applies to every image.
  image.OverlayMask(mask_list, mask_value, n_masks, i + 1);
  image.OverlayMask(pmask, pmask_value);
  out.nx = image.nx;
  out.ny = image.ny;
  std::string unit;
  // A header without BUNIT counts as DN, so it agrees with an image that says DN and disagrees
  // with one in MJy/sr.
  if (!read_string(image, "BUNIT", &unit)) unit = "DN";
  if (i == 0) {
    bunit = unit;
  } else if (unit != bunit) {
    Stat.PrintErrorMessage(this, "All the images have to be of the same BUNIT", line, code::kBunit);
    return;
  }
  if (!read_string(image, "CTYPE1", &out.ctype1)) {
    Stat.PrintErrorMessage(this, "Keyword CTYPE1 is missing in the header of ", line, code::kHeader);
    return;
  }
  if (!read_string(image, "CTYPE2", &out.ctype2)) {
    Stat.PrintErrorMessage(this, "Keyword CTYPE2 is missing in the header of ", line, code::kHeader);
    return;
  }
  static const char* const kScale[] = {"CDELT1", "CDELT2", "CROTA2"};
  static const char* const kMatrix[] = {"CD1_1", "CD1_2", "CD2_1", "CD2_2"};
  double scale[3] = {0, 0, 0};
  // All three keywords are needed: CDELT1 and CDELT2 without CROTA2 count as no CDELT form, and
  // the CD matrix then has to be there.
  out.have_cdelt = read_doubles(image, kScale, 3, scale) ? 1 : 0;
  out.cdelt1 = scale[0];
  out.cdelt2 = scale[1];
  out.crota2 = scale[2];
  out.have_cdmatrix = read_doubles(image, kMatrix, 4, out.cd) ? 1 : 0;
  if (!out.have_cdelt && !out.have_cdmatrix) {
    Stat.PrintErrorMessage(this, "Neither CDELT nor CD-matrix is in the header of ", line,
                           code::kHeader);
    return;
  }
  // The copy is taken before Close, while the image's own buffer is in use. The size is multiplied
  // as size_t, since 50000 x 50000 pixels would not fit an int.
  out.data.assign(image.fdata, image.fdata + static_cast<size_t>(out.nx) * out.ny);
  image.Close();
}

}  // namespace stampcut
