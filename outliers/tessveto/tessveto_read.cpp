// tessveto_read_data: the current map, the frame's 16-bit mask and a
// coverage map of the whole grid reference frame.
#include <fitsio.h>

#include <cstdio>
#include <exception>
#include <new>

#include "outliers/common/tile_overlap.h"
#include "outliers/tessveto/tessveto.h"
#include "support/common/checked_size.h"
#include "support/common/fits_file.h"
#include "support/geometry/frame_pixels.h"
#include "support/geometry/read_mask.h"

namespace {

// Loads the pixels a run works on: the current map as doubles with its sizes and grid offsets, the
// frame's mask, and a coverage image. tessveto_read_data is the entry; each input has its own flag
// or name test, and the first failure is left in ModuleStatus and ends the call. Sizes and offsets
// go into TessvetoWork, pixels into the caller's vectors. tessveto_take_map instead swaps in a map
// already held in memory and prints the same progress lines as a read.
constexpr int kFnReadData = 0x14;
constexpr int kFnReadCovg = 0x09;
constexpr int kMsgMissingKeyword = 0x06;
constexpr int kMsgBadKeywordRead = 0x16;

void fail(ModuleStatus* s, int function, int message) { s->code = module_code(function, message); }

// Needs map_nx and map_ny already stored in w, because the range check at the end combines each
// offset with its axis length.
bool read_map_offsets(fitsfile* f, TessvetoWork* w, ModuleStatus* s) {
  int st = 0;
  if (fits_read_key(f, TINT, "TWRPOFFX", &w->map_offset_x, nullptr, &st) != 0) {
    std::printf("rmask_read_data: Missing Keyword 'TWRPOFFX' in FITS file %s\n", w->map.c_str());
    fail(s, kFnReadData, kMsgMissingKeyword);
    return false;
  }
  // CFITSIO calls do nothing once st is nonzero, so the early return above is what lets st be
  // reused here.
  if (fits_read_key(f, TINT, "TWRPOFFY", &w->map_offset_y, nullptr, &st) != 0) {
    std::printf("rmask_read_data: Missing Keyword 'TWRPOFFY' in FITS file %s\n", w->map.c_str());
    fail(s, kFnReadData, kMsgMissingKeyword);
    return false;
  }
  if (!grf_span_fits(w->map_offset_x, w->map_nx) || !grf_span_fits(w->map_offset_y, w->map_ny)) {
    std::printf(
        "rmask_read_data: TWRPOFFX = %d, TWRPOFFY = %d place FITS file %s outside the "
        "GRF pixel range\n",
        w->map_offset_x, w->map_offset_y, w->map.c_str());
    fail(s, kFnReadData, kMsgBadKeywordRead);
    return false;
  }
  return true;
}

void report_reading(const TessvetoWork* w, const ModuleStatus* s) {
  if (!s->verbose) return;
  std::printf("read_data: Reading input data from FITS file [%s]\n", w->map.c_str());
  std::printf("read_data: Reading Keywords in %s\n", w->map.c_str());
}

void report_read(const TessvetoWork* w, const ModuleStatus* s) {
  if (!s->verbose) return;
  std::printf("read_data: Input FITS file read successfully: %s\n", w->map.c_str());
  std::printf("read_data: NX = %d\n", w->map_nx);
  std::printf("read_data: NY = %d\n", w->map_ny);
  std::printf("read_data: Num_Frames = %d\n", w->map_nz);
}

// The whole map as doubles (every plane).
void read_map(std::vector<double>* map, TessvetoWork* w, ModuleStatus* s) {
  report_reading(w, s);
  int st = 0;
  skyweave::FitsFile f;
  // The third length starts at 1, so if frame_read_axes leaves it untouched the product below is
  // still nx * ny.
  long axes[3] = {0, 0, 1};
  if (skyweave::open_fits_input(f.out(), w->map.c_str(), &st) != 0 ||
      !frame_read_axes(f.get(), axes)) {
    std::printf("read_data: Error reading keywords \n");
    return fail(s, kFnReadData, kMsgBadKeywordRead);
  }
  w->map_nx = static_cast<int>(axes[0]);
  w->map_ny = static_cast<int>(axes[1]);
  w->map_nz = static_cast<int>(axes[2]);
  if (!read_map_offsets(f.get(), w, s)) return;
  if (s->verbose) std::printf("%d %d %d\n", w->map_nx, w->map_ny, w->map_nz);
  std::size_t n = 0;
  try {
    // An overflowing product is thrown as bad_alloc so that it ends in the same message and code
    // as a failed resize.
    if (!skyweave::checked_product({axes[0], axes[1], axes[2]}, &n)) throw std::bad_alloc();
    map->resize(n);  // every value is read below: the earlier map's need no clearing
  } catch (const std::exception&) {
    std::printf("Error in allocating memory for image %s read\n", w->map.c_str());
    return fail(s, kFnReadData, kMsgMallocFailed);
  }
  // The explicit close runs only after a successful read, and a failing close counts as a failed
  // read.
  if (!frame_read_pixels(f.get(), n, map) || f.close() != 0) {
    return fail(s, kFnReadData, kMsgCouldNotRead);
  }
  report_read(w, s);
}

// The coverage map, read once for the whole run.
void read_coverage_map(TessvetoCoverage* coverage, TessvetoWork* w, ModuleStatus* s) {
  if (s->verbose) std::printf("read_mask: Opening coverage map  file %s\n", w->coverage.c_str());
  int st = 0;
  skyweave::FitsFile f;
  if (skyweave::open_fits_input(f.out(), w->coverage.c_str(), &st) != 0) {
    std::printf(" read_data: Warning there is no %s!!\n", w->coverage.c_str());
    return fail(s, kFnReadCovg, kMsgFopenFailed);
  }
  long axes[3] = {0, 0, 1};
  if (!frame_read_axes(f.get(), axes)) return fail(s, kFnReadCovg, kMsgBadKeywordRead);
  w->cov_nx = static_cast<int>(axes[0]);
  w->cov_ny = static_cast<int>(axes[1]);
  const std::size_t n = static_cast<std::size_t>(axes[0]) * axes[1];
  try {
    coverage->values.assign(n, 0.0f);
  } catch (const std::exception&) {
    std::printf("Error in allocating memory for cov image %s read\n", w->coverage.c_str());
    return fail(s, kFnReadCovg, kMsgMallocFailed);
  }
  if (s->verbose) std::printf(" read_cov: Reading mask\n");
  int anynul = 0;
  // With a null pointer for the null value, CFITSIO makes no check for undefined pixels, so NaN
  // coverage arrives in values as NaN.
  fits_read_img(f.get(), TFLOAT, 1, static_cast<LONGLONG>(n), nullptr, coverage->values.data(),
                &anynul, &st);
  if (st != 0 || f.close() != 0) {
    // Emptied values and a from_map still false leave no half-read image behind, and a later call
    // tries the file again.
    coverage->values.clear();
    return fail(s, kFnReadCovg, kMsgCouldNotRead);
  }
  coverage->from_map = true;
}

}  // namespace

// The swap copies no pixels and leaves the former contents of map in held. The sizes printed come
// from work, which this function does not change.
void tessveto_take_map(std::vector<double>* map, std::vector<double>* held,
                       const TessvetoWork* work, const ModuleStatus* status) {
  report_reading(work, status);
  if (status->verbose) std::printf("%d %d %d\n", work->map_nx, work->map_ny, work->map_nz);
  map->swap(*held);
  report_read(work, status);
}

void tessveto_read_data(std::vector<double>* map, std::vector<short>* mask,
                        TessvetoCoverage* coverage, TessvetoWork* work, TessvetoParams* params,
                        ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  if (params->map_to_read) {
    read_map(map, work, status);
    if (module_inherits_failure(status)) return;
  }
  // mask_read is set only after a successful read, so later calls for other maps keep the mask
  // they have. The frame sizes must be in params by now.
  if (!work->mask.empty() && !params->mask_read) {
    int mask_status = 0;
    read_mask(work->mask.c_str(), params->frame_nx, params->frame_ny, status->verbose, mask,
              &mask_status, MaskBitpix::kExactly16);
    if (mask_status != 0) {
      status->code = mask_status;
      return;
    }
    params->mask_read = 1;
  }
  if (params->coverage_given && params->single_coverage && !coverage->from_map) {
    read_coverage_map(coverage, work, status);
  }
}
