// starpaint's coordinate transform: table positions to 0-based pixel
// positions of the image being painted.
//
// SIP is applied once: every world-coordinate record made here has
// libwcs' own distortion off, and `distort` (or the two-plane record)
// applies the image's coefficients.
#include <cstring>
#include <string>

#include "pixcore/list_element.h"
#include "pixcore/status.h"
#include "pointsource/starpaint/starpaint.h"
#include "starfit/common/grf_table.h"
#include "support/geometry/frame_header.h"
#include "support/header/redefine_pointing.h"

namespace starpaint {

namespace {

// The bare option sets the switch; otherwise the namelist's int (0 absent).
int read_switch(pixcore::object* owner, char const** descriptor) {
  // A nonzero value from the command line wins and the namelist is not looked at. A zero there
  // falls through to the namelist, so it cannot switch off what the namelist switches on.
  int value = 0;
  owner->CheckCommandLineOption(&value, const_cast<char*>(descriptor[1]));
  if (value) return value;
  pixcore::ListElement<int> cell(descriptor);
  if (pixcore::object::Buffer) cell.parse_namelist(pixcore::object::Buffer, owner);
  cell.get_value(&value);
  return value;
}

}  // namespace

// The descriptors are read once, so both switches hold for the object's life. The two-plane record
// is marked uninitialised first, because the destructor hands it to Release_TwoPlane even if no
// image was ever set up.
TwoPlane_Transformation::TwoPlane_Transformation(char const** refined_pointing,
                                                 char const** ra_dec)
    : pixcore::object(pixcore::kRequired) {
  two_.initialised = 0;
  refined_pointing_ = read_switch(this, refined_pointing);
  mode_ = read_switch(this, ra_dec);
}

TwoPlane_Transformation::~TwoPlane_Transformation() { Release_TwoPlane(&two_); }

// Call this before GetFitsHeader, which passes grf_ to the two-plane set-up. Modes 1 and 2 need no
// reference frame and return before the file name is asked for.
void TwoPlane_Transformation::InitializeGRF(char const** grf_descriptor) {
  if (mode_ != 0) return;
  pixcore::StringCell cell(grf_descriptor);
  cell.Parse(this);
  if (!cell.have_value) {
    Stat.PrintErrorMessage(this, "missing GRF_filename", code::kNoGrf);
    return;
  }
  const std::string type = starfit::grf_file_type(cell.value);
  if (type == "fits") {
    std::string header;
    if (geom_header_text(cell.value, &header) != 0) {
      Stat.PrintErrorMessage(this, "error reading fitsheader", code::kHeader);
      return;
    }
    grf_ = geom_frame_wcs(header);
    if (!grf_) Stat.PrintErrorMessage(this, "couldn't initialize GRF structure", code::kHeader);
  } else if (type == "tbl") {
    bool opened = false;
    grf_ = starfit::read_grf_table(cell.value, true, &opened);
    if (opened && !grf_) Stat.PrintErrorMessage(this, "couldn't initialize GRF structure", code::kHeader);
  } else {
    Stat.PrintErrorMessage(this, "unrecognized file type for GRF file", cell.value, code::kHeader);
  }
}

void TwoPlane_Transformation::GetFitsHeader(const char* image_name) {
  std::string header;
  if (geom_header_text(image_name, &header) != 0) {
    Stat.PrintErrorMessage(this, "error reading fitsheader", image_name, code::kHeader);
    return;
  }
  // The header text is changed in place, so this must come before it is parsed: the image's record
  // and the distortion coefficients are both taken from the changed text.
  if (refined_pointing_) redefine_pointing(header.data(), 1);
  image_ = geom_frame_wcs(header);
  if (!image_) {
    Stat.PrintErrorMessage(this, "error initializing wcsin", image_name, code::kHeader);
    return;
  }
  if (mode_ != 0) {
    // Clearing the coefficients keeps those of a previous image from surviving into one that has
    // none.
    dist_ = DistCoeff{};
    has_sip_ = initdata_byheader(header.c_str(), &dist_) == 1 ? 1 : 0;
    return;
  }
  // A second image reuses the same record, so the old one is released before it is filled again.
  Release_TwoPlane(&two_);
  if (Initialize_TwoPlane_FirstDistort(&two_, header.c_str(), grf_.get()) != 0) {
    Stat.PrintErrorMessage(this, "error initializing wcsin", image_name, code::kHeader);
    return;
  }
  if (std::strcmp(two_.proj1, "TAN") != 0 && std::strcmp(two_.proj1, "SIN") != 0) {
    Stat.PrintErrorMessage(this, "only TAN and SIN are implemented", code::kProjection);
  }
}

// Returns 0, or 2 when the position cannot be mapped. Half a pixel comes off in every mode,
// failures included: FITS puts the centre of the first pixel at 1.0, which becomes 0.5 here, so
// that pixel covers 0 to 1. In mode 2 an input of (10, 20) gives (9.5, 19.5).
int TwoPlane_Transformation::InverseTransform(double a, double b, double* x, double* y) {
  int result = 0;
  if (mode_ == 1) {
    result = ConvertRADectoXY(a, b, x, y);
  } else if (mode_ == 2) {
    *x = a;
    *y = b;
  } else {
    result = plane2_to_plane1_transform(a, b, x, y, &two_) == kTwoPlaneUnmappable ? 2 : 0;
  }
  *x -= 0.5;
  *y -= 0.5;
  return result;
}

int TwoPlane_Transformation::ConvertRADectoXY(double ra, double dec, double* x, double* y) {
  double px = 0.0, py = 0.0;
  int offscale = 0;
  wcs2pix(image_.get(), ra, dec, &px, &py, &offscale);
  // Only 1 counts as a failure; other off-scale values go on and still get a position. The raw
  // pixel values are stored even on failure, so the caller's half-pixel shift works on defined
  // numbers.
  if (offscale == 1) {
    *x = px;
    *y = py;
    return 2;
  }
  if (has_sip_ == 1) {
    distort(px, py, &dist_, x, y);
  } else {
    *x = px;
    *y = py;
  }
  return 0;
}

}  // namespace starpaint
