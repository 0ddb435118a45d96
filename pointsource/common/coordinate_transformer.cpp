/*
 * Turns sky or GRF positions into image pixels in two stages, set-up and mapping. The constructor
 * settles the pointing switch and the type and allocates the slots; GetFitsHeader then fills a
 * slot per image through SetUpImage, and Transform reads it. For PlaneToPlane, InitializeGRF has
 * to run before GetFitsHeader, because SetUpImage hands the GRF to each two-plane record. Set-up
 * problems are reported through Stat, while mapping results come back as return values.
 */
#include "pointsource/common/coordinate_transformer.h"
#include "pixcore/error_codes.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "pixcore/file.h"
#include "pixcore/status.h"
#include "starfit/common/grf_table.h"
#include "support/geometry/frame_header.h"
#include "support/header/redefine_pointing.h"

namespace pointsource {

using namespace transformer_code;

namespace {

constexpr int kMemory = pixcore::fn::TWOPLANE_TRANSFORM | pixcore::msg::MEMORY_ALLOCATION_FAILED;

// The whole string must match, so a full axis type such as RA---TAN does not count.
bool tangent_plane(const char* proj) {
  return std::strcmp(proj, "TAN") == 0 || std::strcmp(proj, "SIN") == 0;
}

}  // namespace

CoordinateTransformer::CoordinateTransformer(char const** refined_pointing, char const** type,
                                             int image_count)
    : image_count_(image_count) {
  // The switch: the bare option anywhere on the command line, else the
  // namelist's int (0 when absent).
  CheckCommandLineOption(&refined_pointing_, const_cast<char*>(refined_pointing[1]));
  if (!refined_pointing_) {
    pixcore::ListElement<int> cell(refined_pointing);
    if (Buffer) cell.parse_namelist(Buffer, this);
    cell.get_value(&refined_pointing_);
  }
  ReadType(type);
  // kind_ is still kNoTransform after a missing or unknown type, so no slots are made then either.
  // SetUpImage takes the null slot as a sign to stop after reading the header.
  if (kind_ == Kind::kNoTransform || image_count_ < 1) return;
  slots_.reset(new (std::nothrow) ImageSlot[static_cast<size_t>(image_count_)]);
  if (!slots_) Stat.PrintErrorMessage(this, "memory allocation failed for MyTwoPlane", kMemory);
}

CoordinateTransformer::CoordinateTransformer(char const** refined_pointing, char const** type)
    : CoordinateTransformer(refined_pointing, type, 1) {}

CoordinateTransformer::~CoordinateTransformer() = default;

void CoordinateTransformer::ReadType(char const** type) {
  pixcore::StringCell cell(type);
  cell.Parse(this);
  if (!cell.have_value) {
    Stat.PrintErrorMessage(this, "transform type is not set", kTypeMissing);
    return;
  }
  if (std::strcmp(cell.value, "SkyToPlane") == 0) {
    kind_ = Kind::kSkyToPlane;
  } else if (std::strcmp(cell.value, "PlaneToPlane") == 0) {
    kind_ = Kind::kPlaneToPlane;
  } else if (std::strcmp(cell.value, "NoTransform") == 0) {
    kind_ = Kind::kNoTransform;
  } else {
    Stat.PrintErrorMessage(this, "input type unknown", cell.value, kTypeUnknown);
    return;
  }
  Stat.PrintMessage(this, "transform type", cell.value);
}

void CoordinateTransformer::InitializeGRF(char const** grf_descriptor) {
  if (kind_ != Kind::kPlaneToPlane) return;
  pixcore::StringCell cell(grf_descriptor);
  cell.Parse(this);
  if (!cell.have_value) {
    Stat.PrintErrorMessage(this, "missing GRF_filename", kNoGrf);
    return;
  }
  const std::string type = starfit::grf_file_type(cell.value);
  if (type == "fits") {
    ReadFitsGRF(cell.value);
  } else if (type == "tbl") {
    ReadTableGRF(cell.value);
  } else {
    Stat.PrintErrorMessage(this, "unrecognized file type for GRF file", cell.value, kHeader);
  }
}

void CoordinateTransformer::ReadFitsGRF(const char* path) {
  std::string header;
  if (geom_header_text(path, &header) != 0) {
    Stat.PrintErrorMessage(this, "error reading fitsheader", path, kHeader);
    return;
  }
  // A result other than 1 counts as no SIP, and ConvertXYtoRADec and SetUpImage then leave
  // grf_dist_ alone.
  grf_has_sip_ = initdata_byheader(header.c_str(), &grf_dist_) == 1 ? 1 : 0;
  grf_ = geom_frame_wcs(header);
  if (!grf_) Stat.PrintErrorMessage(this, "couldn't initialize GRF structure", kHeader);
}

void CoordinateTransformer::ReadTableGRF(const char* path) {
  bool opened = false;
  grf_ = starfit::read_grf_table(path, false, &opened);
  grf_has_sip_ = 0;
  // A table that did not open gets no message here; only one that opened without giving a record
  // does.
  if (opened && !grf_) Stat.PrintErrorMessage(this, "couldn't initialize GRF structure", kHeader);
}

void CoordinateTransformer::GetFitsHeader(pixcore::File& image_list) {
  char path[pixcore::File::kMaxLineLength + 1];
  for (int i = 0; i < image_count_; ++i) {
    // The name is cleared for each line, so a read that stores nothing leaves an empty name and
    // not that of the previous image.
    path[0] = '\0';
    image_list.ReadListLine(path, i + 1);
    SetUpImage(path, slots_ ? &slots_[i] : nullptr);
  }
}

void CoordinateTransformer::GetFitsHeader(const char* image_name) {
  SetUpImage(image_name, slots_ ? &slots_[0] : nullptr);
}

// Reads the image's header (the refined pointing applied when asked) and
// builds what the type needs; NoTransform only checks that it reads.
void CoordinateTransformer::SetUpImage(const char* path, ImageSlot* slot) {
  std::string header;
  if (geom_header_text(path, &header) != 0) {
    Stat.PrintErrorMessage(this, "error reading fitsheader", path, kHeader);
    return;
  }
  // Without a slot, reading the header was the whole job.
  if (slot == nullptr) return;
  // A header without refined keywords keeps its pointing.
  if (refined_pointing_) redefine_pointing(header.data(), 1);
  if (kind_ == Kind::kSkyToPlane) {
    slot->wcs = geom_frame_wcs(header);
    if (!slot->wcs) {
      Stat.PrintErrorMessage(this, "error initializing wcsin", path, kHeader);
      return;
    }
    // In the one-image variant the slot still holds the previous image's coefficients, so they are
    // cleared first.
    slot->dist = DistCoeff{};
    slot->has_sip = initdata_byheader(header.c_str(), &slot->dist) == 1 ? 1 : 0;
    return;
  }
  if (Initialize_TwoPlane_FirstDistort(&slot->two, header.c_str(), grf_.get()) != 0) {
    Stat.PrintErrorMessage(this, "error initializing wcsin", path, kHeader);
    return;
  }
  // The two-plane set-up receives the GRF as a bare world-coordinate record, so its SIP has to be
  // added separately, once the record exists.
  if (grf_has_sip_) SetDistortionPlaneSecondSimple(&slot->two, &grf_dist_);
  if (!tangent_plane(slot->two.proj1)) {
    Stat.PrintErrorMessage(this, "only TAN and SIN are implemented", path, kProjection);
  }
}

// Maps to FITS pixels first and then takes 0.5 off both axes for each type: the centre of the
// first pixel, 1.0 in FITS, becomes 0.5, inside pixel 0. The index is not checked, so except for
// NoTransform it must name an image already set up. A NaN from an off-scale point stays NaN.
int CoordinateTransformer::Transform(double x, double y, double* out_x, double* out_y, int i) {
  int result = kPointMapped;
  switch (kind_) {
    case Kind::kNoTransform:
      *out_x = x;
      *out_y = y;
      break;
    case Kind::kSkyToPlane:
      result = ConvertRADectoXY(x, y, out_x, out_y, i);
      break;
    case Kind::kPlaneToPlane:
      result = plane2_to_plane1_transform(x, y, out_x, out_y, &slots_[i].two) == kTwoPlaneUnmappable
                   ? kPointUnmappable
                   : kPointMapped;
      break;
  }
  *out_x -= 0.5;
  *out_y -= 0.5;
  return result;
}

int CoordinateTransformer::ConvertRADectoXY(double ra, double dec, double* x, double* y, int i) {
  ImageSlot& slot = slots_[i];
  double px = 0.0, py = 0.0;
  int offscale = 0;
  wcs2pix(slot.wcs.get(), ra, dec, &px, &py, &offscale);
  // Only the value 1 is refused; with any other the computed position is kept.
  if (offscale == 1) {
    *x = *y = std::numeric_limits<double>::quiet_NaN();
    return kPointUnmappable;
  }
  // wcs2pix gives the position without distortion, so SIP comes after it. ConvertXYtoRADec goes
  // the other way and removes SIP before pix2wcs.
  if (slot.has_sip) {
    distort(px, py, &slot.dist, x, y);
  } else {
    *x = px;
    *y = py;
  }
  return kPointMapped;
}

// Needs a GRF loaded by InitializeGRF. The input is in FITS pixels, without the half-pixel shift
// that Transform applies to its results.
int CoordinateTransformer::ConvertXYtoRADec(double x, double y, double* ra, double* dec) {
  double ux = x, uy = y;
  if (grf_has_sip_) undistort(x, y, &grf_dist_, &ux, &uy);
  pix2wcs(grf_.get(), ux, uy, ra, dec);
  return 0;
}

}  // namespace pointsource
