/*
 * Collects byte masks in memory, one per line of the image list, and writes them out as FITS
 * images at the end. MarkArea allocates a frame's mask at its first mark and sets pixels to 1;
 * Write later pairs each non-empty mask with the line of the same position in the mask list.
 * Without that list the vectors stay empty, so marking and writing do nothing and mask() returns
 * null.
 */
#include "starfit/char_image.h"

#include <cmath>
#include <new>
#include <string>

#include "pixcore/fits_output_image.h"
#include "pixcore/status.h"
#include "starfit/status_codes.h"

namespace starfit {

CharImage::CharImage(char const** descriptor, pixcore::File& image_list)
    : object(), list_name_(descriptor) {
  list_name_.Parse(this);
  have_list_ = list_name_.have_value != 0;
  if (!have_list_) return;
  const int frames = image_list.NumberLines();
  try {
    masks_.resize(static_cast<size_t>(frames > 0 ? frames : 0));
    widths_.assign(masks_.size(), 0);
    heights_.assign(masks_.size(), 0);
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "Memory allocation failed for CharImage", code::kInputMemory);
  }
}

void CharImage::MarkArea(int frame, int nx, int ny, double x, double y, int width, int height) {
  if (!have_list_ || frame < 0 || static_cast<size_t>(frame) >= masks_.size() || nx <= 0 ||
      ny <= 0) {
    return;
  }
  std::vector<unsigned char>& mask = masks_[static_cast<size_t>(frame)];
  // A frame that comes back with other dimensions starts again from a zeroed mask, losing its
  // earlier marks, because the row-major index depends on nx. With unchanged dimensions the marks
  // of successive calls add up.
  if (mask.empty() || widths_[static_cast<size_t>(frame)] != nx ||
      heights_[static_cast<size_t>(frame)] != ny) {
    try {
      mask.assign(static_cast<size_t>(nx) * static_cast<size_t>(ny), 0);
    } catch (const std::bad_alloc&) {
      Stat.PrintErrorMessage(this,
                             "Memory allocation failed for "
                             "BadPointSourceMask[global_image_number]",
                             code::kInputMemory);
      return;
    }
  }
  // Recorded only once the mask has its new size: Write takes the image dimensions from here and
  // copies as many pixels as the mask holds, so the two must agree.
  widths_[static_cast<size_t>(frame)] = nx;
  heights_[static_cast<size_t>(frame)] = ny;
  // The area's first column: for an odd W = 2h + 1 the columns e - h ... e + h,
  // for an even W = 2h the columns e - h ... e + h - 1.
  const double e = std::floor(x);
  const double g = std::floor(y);
  // With x = 10.7, e is 10: a width of 5 gives floor(8.0) = 8 and columns 8 to 12, a width of 4
  // gives floor(8.5) = 8 and columns 8 to 11. x0 may be negative near an edge; the loops below
  // clip pixel by pixel.
  const long x0 = static_cast<long>(std::floor(e + 0.5 - width / 2.0));
  const long y0 = static_cast<long>(std::floor(g + 0.5 - height / 2.0));
  for (long j = 0; j < height; ++j) {
    const long row = y0 + j;
    if (row < 0 || row >= ny) continue;
    for (long i = 0; i < width; ++i) {
      const long column = x0 + i;
      if (column >= 0 && column < nx) mask[static_cast<size_t>(row * nx + column)] = 1;
    }
  }
}

const unsigned char* CharImage::mask(int frame) const {
  if (frame < 0 || static_cast<size_t>(frame) >= masks_.size()) return nullptr;
  const std::vector<unsigned char>& m = masks_[static_cast<size_t>(frame)];
  return m.empty() ? nullptr : m.data();
}

void CharImage::Write(pixcore::File& /*image_list*/) {
  if (!have_list_) return;
  pixcore::File list(list_name_.value, pixcore::kRequired);
  if (list.Open("r") != 0) return;
  char name[pixcore::File::kMaxLineLength + 1];
  for (size_t i = 0; i < masks_.size(); ++i) {
    if (masks_[i].empty()) continue;
    name[0] = '\0';
    // List lines count from 1, so mask i takes line i + 1. Skipped masks don't shift the pairing.
    list.ReadListLine(name, static_cast<int>(i) + 1);
    // Stat is shared, so any error code set by now ends the writing, and the remaining masks get
    // no file.
    if (Stat.code != 0) return;
    pixcore::FitsOutputImage out(name, pixcore::kPixelByte, pixcore::kRequired);
    out.Allocate(widths_[i], heights_[i]);
    for (size_t p = 0; p < masks_[i].size(); ++p) out.sdata[p] = masks_[i][p];
    if (out.Open("w") != 0) return;
    out.WriteAll();
    out.Close();
  }
}

}  // namespace starfit
