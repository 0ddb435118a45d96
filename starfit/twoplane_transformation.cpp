/*
 * Maps positions between image frames and one shared reference grid, using a record per frame that
 * is filled on first use and then reused. The grid has to be loaded first, because both the pixel
 * ratios and the frame records are built from it. GetFitsHeader then ties a slot to a frame's
 * record, and the two transforms work through that slot. The pixel ratios are shared by all frames
 * and come from the first frame measured.
 */
#include "starfit/twoplane_transformation.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "pixcore/file.h"
#include "pixcore/list_element.h"
#include "pixcore/status.h"
#include "starfit/common/grf_table.h"
#include "support/geometry/frame_header.h"
#include "support/header/redefine_pointing.h"

namespace starfit {

using namespace geometry_code;

namespace {

// The match is exact and case-sensitive over the whole string.
bool tangent_plane(const char* proj) {
  return std::strcmp(proj, "TAN") == 0 || std::strcmp(proj, "SIN") == 0;
}

}  // namespace

TwoPlane_Transformation::TwoPlane_Transformation(char const** refined_pointing, int max_images)
    : max_images_(max_images) {
  // The trailing parentheses null every slot, which is what the asserts in the transforms test
  // for; nothrow turns a failed allocation into a null that can be reported.
  slots_.reset(new (std::nothrow) TwoPlaneRecord*[static_cast<size_t>(max_images)]());
  if (!slots_) Stat.PrintErrorMessage(this, "memory allocation failed for MyTwoPlane", kMemory);
  records_.reset(new (std::nothrow) TwoPlaneRecord[static_cast<size_t>(max_images)]());
  if (!records_) Stat.PrintErrorMessage(this, "memory allocation failed for AllTwoPlane", kMemory);
  for (int n = 0; n < max_images; ++n) records_[n].initialised = 0;
  CheckCommandLineOption(&refined_pointing_, const_cast<char*>(refined_pointing[1]));
  // The namelist is read only when the command line left the flag at 0, so the command line wins.
  if (!refined_pointing_) {
    pixcore::ListElement<int> cell(refined_pointing);
    if (Buffer) cell.parse_namelist(Buffer, this);
    cell.get_value(&refined_pointing_);
  }
}

TwoPlane_Transformation::~TwoPlane_Transformation() {
  // Runs over all records, used or not, while the array still exists; the members are destroyed
  // only after this body. The test on records_ covers a failed allocation.
  for (int n = 0; n < max_images_ && records_; ++n) Release_TwoPlane(&records_[n]);
}

void TwoPlane_Transformation::InitializeGRF(char const** grf_descriptor) {
  pixcore::StringCell cell(grf_descriptor);
  cell.Parse(this);
  if (!cell.have_value) {
    Stat.PrintErrorMessage(this, "missing wcs_filename for radec", kNoGrf);
    return;
  }
  const std::string type = grf_file_type(cell.value);
  if (type == "fits") {
    ReadFitsGRF(cell.value);
  } else if (type == "tbl") {
    ReadTableGRF(cell.value);
  } else {
    Stat.PrintErrorMessage(this, "unrecognized file type for GRF file", cell.value, kHeader);
  }
}

void TwoPlane_Transformation::ReadFitsGRF(const char* path) {
  std::string header;
  if (geom_header_text(path, &header) != 0) {
    Stat.PrintErrorMessage(this, "error reading fitsheader", path, kHeader);
    return;
  }
  grf_ = geom_frame_wcs(header);
  if (!grf_) Stat.PrintErrorMessage(this, "couldn't initialize GRF structure", kHeader);
}

// A GRF table: the nine required keywords and PROJTYPE; the axis types,
// when both are given, replace PROJTYPE.
void TwoPlane_Transformation::ReadTableGRF(const char* path) {
  bool opened = false;
  // opened tells a file that could not be opened from one that opened but gave no GRF; only the
  // second case is reported here.
  grf_ = read_grf_table(path, true, &opened);
  if (opened && !grf_) Stat.PrintErrorMessage(this, "couldn't initialize GRF structure", kHeader);
}

void TwoPlane_Transformation::ComputePixelRatio(pixcore::File& image_list) {
  char path[pixcore::File::kMaxLineLength + 1] = "";
  image_list.ReadLine(path, 1);
  std::string header;
  if (geom_header_text(path, &header) != 0) {
    Stat.PrintErrorMessage(this, "error reading fitsheader", path, kHeader);
    return;
  }
  // This WCS is temporary and is freed on return; only the ratios outlast the call.
  skyweave::WcsPtr frame = geom_frame_wcs(header);
  if (!frame) {
    Stat.PrintErrorMessage(this, "error initializing wcsin", path, kHeader);
    return;
  }
  if (ComputePixelRatio(frame.get()) == 1) {
    Stat.PrintErrorMessage(this, "input image has zero pixel size", path, kZeroPixelSize);
  }
}

int TwoPlane_Transformation::ComputePixelRatio(const WorldCoor* frame) {
  // All zero tests come before the first assignment, so a return of 1 leaves the four stored
  // values as they were.
  if (frame->xinc == 0.0 || frame->yinc == 0.0) return 1;
  if (grf_->xinc == 0.0 || grf_->yinc == 0.0) {
    Stat.PrintErrorMessage(this, "GRF has zero pixel size", kZeroPixelSize);
    return 1;
  }
  // The signs are kept: increments of -0.0004 and -0.0002 give a ratio of 2 and an inverse of 0.5,
  // while 0.0004 over -0.0002 gives -2.
  ratio_x_ = frame->xinc / grf_->xinc;
  ratio_y_ = frame->yinc / grf_->yinc;
  inverse_x_ = 1.0 / ratio_x_;
  inverse_y_ = 1.0 / ratio_y_;
  return 0;
}

void TwoPlane_Transformation::GetFitsHeader(pixcore::object& image, int k, int n) {
  GetFitsHeader(image.filename ? image.filename->value : "", k, n);
}

void TwoPlane_Transformation::GetFitsHeader(const char* path, int k, int n) {
  // n picks the frame's record and k the slot; both arrays hold max_images_ entries, so each index
  // may run to max_images_ - 1.
  if (n < 0 || n >= max_images_ || k < 0 || k >= max_images_) {
    Stat.PrintErrorMessage(this, "not enough images in image list", kFrameNumber);
    return;
  }
  TwoPlaneRecord* record = &records_[n];
  // A record already set up skips the file altogether, and only the slot is pointed at it again.
  if (record->initialised != 1) {
    std::string header;
    if (geom_header_text(path, &header) != 0) {
      Stat.PrintErrorMessage(this, "error reading fitsheader", path, kHeader);
      return;
    }
    // A frame without refined keywords keeps its pointing; they are named.
    if (refined_pointing_) redefine_pointing(header.data(), 1);
    // Built after redefine_pointing has worked on the header's own buffer, so that the WCS and the
    // record below both see the refined pointing.
    skyweave::WcsPtr frame = geom_frame_wcs(header);
    if (!frame) {
      Stat.PrintErrorMessage(this, "error initializing wcsin", path, kHeader);
      return;
    }
    // Frame positions are taken to whole pixels; a reference pixel beyond
    // any frame's size would carry every position out of that range.
    if (!(std::fabs(frame->xrefpix) <= kMaxReferencePixel &&
          std::fabs(frame->yrefpix) <= kMaxReferencePixel)) {
      // A NaN reference pixel also ends here: its comparison is false, and the condition is
      // negated.
      Stat.PrintErrorMessage(this, "CRPIX1 or CRPIX2 lies outside -1e9 to 1e9", path,
                             kReferencePixel);
      return;
    }
    // A ratio of 0 means not yet computed, so later frames keep the ratios already stored.
    if ((ratio_x_ == 0.0 || ratio_y_ == 0.0) && ComputePixelRatio(frame.get()) == 1) {
      Stat.PrintErrorMessage(this, "input image has zero pixel size", path, kZeroPixelSize);
      return;
    }
    Initialize_TwoPlane_FirstDistort(record, header.c_str(), grf_.get());
  }
  // Reached only with a usable record; the early returns above leave the slot unchanged.
  slots_[k] = record;
}

void TwoPlane_Transformation::CheckProjection(int k) {
  if (!tangent_plane(slots_[k]->proj1)) {
    Stat.PrintErrorMessage(this, "only TAN and SIN are implemented", kProjection);
  }
}

int TwoPlane_Transformation::DirectTransform(double x, double y, double* gx, double* gy, int k) {
  assert(k >= 0 && k < max_images_ && slots_[k] != nullptr);
  CheckProjection(k);
  // Shifts to FITS pixels, whose centres are whole numbers: the centre of internal pixel 10 is
  // 10.5 and becomes 11.0. The result stays in FITS pixels of the GRF, so it is not shifted back.
  const int status = plane1_to_plane2_transform(x + 0.5, y + 0.5, gx, gy, slots_[k]);
  // Only kTwoPlaneUnmappable counts as failure; any other status returns 0.
  if (status != kTwoPlaneUnmappable) return 0;
  std::printf("status=%d: %f -> %f;  %f -> %f\n", status, x, *gx, y, *gy);
  return 1;
}

int TwoPlane_Transformation::InverseTransform(double gx, double gy, double* x, double* y, int k) {
  assert(k >= 0 && k < max_images_ && slots_[k] != nullptr);
  const int status = plane2_to_plane1_transform(gx, gy, x, y, slots_[k]);
  // On failure the half-pixel shift below is skipped, so x and y stay as the transform left them.
  // On success the shift undoes the one in DirectTransform, taking 11.0 back to 10.5.
  if (status == kTwoPlaneUnmappable) {
    std::printf("status=%d: %f -> %f;  %f -> %f\n", status, gx, *x, gy, *y);
    return 1;
  }
  CheckProjection(k);
  *x -= 0.5;
  *y -= 0.5;
  return 0;
}

}  // namespace starfit
