// The BUNIT forms and the pixel area of the frames' surface-brightness
// conversion.
#include "starfit/common/surface_brightness.h"
#include "pixcore/error_codes.h"

#include <cmath>
#include <cstring>

#include "pixcore/fits_image.h"
#include "pixcore/status.h"

namespace starfit {

namespace {

// The accepted BUNIT forms and the microjansky per square degree of one
// unit of each, in the order they are tried.
struct SurfaceBrightnessUnit {
  const char* form;
  float microjansky_per_square_degree;
};

// Floats of this size lie 32 apart, so the exact 304617419.8 is held as 304617408.
constexpr float kPerMegaJanskyPerSr = 304617408.0f;       // 1e12 (pi/180)^2
constexpr float kPerMicroJanskyPerArcsec2 = 12960000.0f;  // 3600^2

// The forms are all different, so their order affects only the search time, not the result.
constexpr SurfaceBrightnessUnit kUnits[] = {
    {"MJy/sr", kPerMegaJanskyPerSr},
    {"MJy sr^(-1)", kPerMegaJanskyPerSr},
    {"MJy sr**(-1)", kPerMegaJanskyPerSr},
    {"uJy/square_arcsec", kPerMicroJanskyPerArcsec2},
    {"uJy/arcsec_squared", kPerMicroJanskyPerArcsec2},
    {"uJy arcsec^(-2)", kPerMicroJanskyPerArcsec2},
    {"uJy arcsec**(-2)", kPerMicroJanskyPerArcsec2},
    {"muJy/square_arcsec", kPerMicroJanskyPerArcsec2},
    {"muJy/arcsec_squared", kPerMicroJanskyPerArcsec2},
    {"muJy arcsec^(-2)", kPerMicroJanskyPerArcsec2},
    {"muJy arcsec**(-2)", kPerMicroJanskyPerArcsec2},
    {"microJy/square_arcsec", kPerMicroJanskyPerArcsec2},
    {"microJy/arcsec_squared", kPerMicroJanskyPerArcsec2},
    {"microJy arcsec^(-2)", kPerMicroJanskyPerArcsec2},
    {"microJy arcsec**(-2)", kPerMicroJanskyPerArcsec2},
    {"microJy/arcsec^(2)", kPerMicroJanskyPerArcsec2},
    {"microJy/arcsec**(2)", kPerMicroJanskyPerArcsec2},
};

constexpr int kNoPixelSize = pixcore::fn::IMAGE_SETUP | pixcore::msg::VALUE_MISSING;

// Each key gets a fresh status, because CFITSIO routines do nothing when handed a nonzero one; a
// shared status would make every key after a missing one look absent. Any read failure counts as
// not found.
double read_double(pixcore::FitsInputImage& frame, const char* name, bool* found) {
  double value = 0.0;
  int status = 0;
  frame.ReadKey(name, &value, TDOUBLE, &status);
  *found = status == 0;
  return value;
}

}  // namespace

// `bunit` must not be null. Blanks count as well, so "MJy/sr " with a trailing blank gives 0.
double surface_brightness_factor(const char* bunit) {
  for (const SurfaceBrightnessUnit& unit : kUnits) {
    if (std::strcmp(bunit, unit.form) == 0) return unit.microjansky_per_square_degree;
  }
  return 0.0;
}

double frame_pixel_area(pixcore::FitsInputImage& frame, pixcore::object* owner) {
  bool found[4];
  const char* cd_names[4] = {"CD1_1", "CD1_2", "CD2_1", "CD2_2"};
  double cd[4];
  for (int i = 0; i < 4; ++i) cd[i] = read_double(frame, cd_names[i], &found[i]);
  // The determinant gives the area for rotated or skewed axes too, and its sign only tells the
  // handedness: diagonal terms -0.001 and 0.001 with zero cross terms give 1e-6. If even one of
  // the four keys is missing, the other three are ignored.
  if (found[0] && found[1] && found[2] && found[3]) return std::fabs(cd[0] * cd[3] - cd[1] * cd[2]);
  bool have1 = false, have2 = false;
  const double cdelt1 = read_double(frame, "CDELT1", &have1);
  // Returning here leaves CDELT2 unread, so a frame with neither key yields one report, not two.
  if (!have1) {
    pixcore::object::Stat.PrintErrorMessage(
        owner, "Neither CDmatrix nor keyword CDELT1 are not found in the fitsheader", kNoPixelSize);
    return 0.0;
  }
  const double cdelt2 = read_double(frame, "CDELT2", &have2);
  if (!have2) {
    pixcore::object::Stat.PrintErrorMessage(
        owner, "Neither CDmatrix nor keyword CDELT2 are not found in the fitsheader", kNoPixelSize);
    return 0.0;
  }
  // The steps often differ in sign, as with -0.0004 and 0.0005, which give 2e-7.
  return std::fabs(cdelt1 * cdelt2);
}

}  // namespace starfit
