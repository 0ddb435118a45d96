// Copies of libwcs world-coordinate records that stand on their own.
#include "support/twoplane/wcs_clone.h"

#include <cstdlib>
#include <cstring>

namespace {

// A heap copy of an n x n matrix of the linear transform (null stays null).
// libwcs keeps the CD matrix of a frame here, not in pc[], so the
// intermediates cannot be left for libwcs to rebuild. libwcs sizes these
// matrices by the number of image axes longer than one pixel (`have`: 1 for
// a single row or column, 0 for a 1 x 1 image) and fills only that many,
// while its transforms use n x n. A full copy is read only when libwcs
// allocated it; a short 2 x 2 matrix is rebuilt from the record's own full
// matrix (`full`: cd for piximg, its inverse dc for imgpix), which is what
// libwcs puts there for an image of two real axes.
bool copy_matrix(const double* src, int n, int have, const double* full, double** dst) {
  *dst = nullptr;
  if (src == nullptr) return true;
  const std::size_t size = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  *dst = static_cast<double*>(std::calloc(size > 0 ? size : 1, sizeof(double)));
  if (*dst == nullptr) return false;
  if (have >= n) {
    std::memcpy(*dst, src, sizeof(double) * size);
  } else if (n == 2) {
    std::memcpy(*dst, full, sizeof(double) * 4);
  } else {
    const std::size_t m = static_cast<std::size_t>(have);
    std::memcpy(*dst, src, sizeof(double) * m * m);
  }
  return true;
}

// Structures hanging off a record that a byte copy cannot duplicate.
bool has_uncopyable_parts(const WorldCoor* w) {
  return w->lngcor != nullptr || w->latcor != nullptr || w->inv_x != nullptr ||
         w->inv_y != nullptr || w->prj.inv_x != nullptr || w->prj.inv_y != nullptr ||
         w->wcs != nullptr;
}

}  // namespace

WorldCoor* wcs_clone(const WorldCoor* src) {
  if (src == nullptr || has_uncopyable_parts(src)) return nullptr;
  // calloc, as libwcs allocates its records, so libwcs' own release (the
  // owner's deleter) frees it and the matrices copied below.
  auto* clone = static_cast<WorldCoor*>(std::calloc(1, sizeof(WorldCoor)));
  if (clone == nullptr) return nullptr;
  std::memcpy(clone, src, sizeof(WorldCoor));
  clone->lin.crpix = clone->crpix;
  clone->lin.pc = clone->pc;
  clone->lin.cdelt = clone->cdelt;
  const int n = src->lin.naxis;
  const int have = src->naxis > 0 ? src->naxis : 0;
  if (n < 0 || n > 9 || !copy_matrix(src->lin.piximg, n, have, src->cd, &clone->lin.piximg) ||
      !copy_matrix(src->lin.imgpix, n, have, src->dc, &clone->lin.imgpix)) {
    std::free(clone->lin.piximg);
    std::free(clone);
    return nullptr;
  }
  clone->wcsname = nullptr;
  for (char*& format : clone->command_format) format = nullptr;
  clone->wcs = nullptr;
  clone->wcsdep = nullptr;
  clone->lngcor = nullptr;
  clone->latcor = nullptr;
  clone->inv_x = nullptr;
  clone->inv_y = nullptr;
  clone->prj.inv_x = nullptr;
  clone->prj.inv_y = nullptr;
  return clone;
}

void wcs_clone_free(WorldCoor* clone) {
  const skyweave::WcsPtr owner(clone);  // released as libwcs releases its own records
}
