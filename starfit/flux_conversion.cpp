// The point-source table's flux conversion: from the first frame's
// surface-brightness unit (BUNIT) and pixel area to microjansky.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pixcore/fits_image.h"
#include "pixcore/list_element.h"
#include "pixcore/status.h"
#include "starfit/point_source_table.h"

namespace starfit {

namespace {

// The accepted BUNIT forms and the microjansky per square degree of one
// unit of each, in the order they are tried.
struct SurfaceBrightnessUnit {
  const char* form;
  float microjansky_per_square_degree;
};

constexpr float kPerMegaJanskyPerSr = 304617408.0f;  // 1e12 (pi/180)^2
constexpr float kPerMicroJanskyPerArcsec2 = 12960000.0f;  // 3600^2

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

constexpr int kNoPixelSize = 0x420040;

// Microjansky per square degree of the unit; 0 when the form is unknown.
double unit_entry(const char* bunit) {
  for (const SurfaceBrightnessUnit& unit : kUnits) {
    if (std::strcmp(bunit, unit.form) == 0) return unit.microjansky_per_square_degree;
  }
  return 0.0;
}

double read_double(pixcore::FitsInputImage& frame, const char* name, bool* found) {
  double value = 0.0;
  int status = 0;
  frame.ReadKey(name, &value, TDOUBLE, &status);
  *found = status == 0;
  return value;
}

// The frame's pixel area [deg^2]: from the CD matrix when it is whole,
// else from CDELT1 and CDELT2, each required.
double pixel_area(pixcore::FitsInputImage& frame, pixcore::object* owner) {
  bool found[4];
  const char* cd_names[4] = {"CD1_1", "CD1_2", "CD2_1", "CD2_2"};
  double cd[4];
  for (int i = 0; i < 4; ++i) cd[i] = read_double(frame, cd_names[i], &found[i]);
  if (found[0] && found[1] && found[2] && found[3]) return std::fabs(cd[0] * cd[3] - cd[1] * cd[2]);
  bool have1 = false, have2 = false;
  const double cdelt1 = read_double(frame, "CDELT1", &have1);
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
  return std::fabs(cdelt1 * cdelt2);
}

}  // namespace

void MyTableOutputList::FindConversionFactor(pixcore::File& image_list) {
  image_list.Open("r");
  char name[pixcore::File::kMaxLineLength + 1] = "";
  image_list.ReadLine(name, 1);
  pixcore::FitsInputImage frame(name, pixcore::kPixelFloat, pixcore::kRequired);
  char bunit[FLEN_VALUE] = "";
  int status = 0;
  frame.ReadKey("BUNIT", bunit, TSTRING, &status);
  conversion_factor = 1.0;
  if (status != 0) {
    std::printf("Warning, keyword BUNIT is not specified,\nproceed at your own risk!\n");
  } else if (const double entry = unit_entry(bunit); entry == 0.0) {
    std::printf("Warning, the units %s are not of surface brightness,\nproceed at your own risk!\n",
                bunit);
  } else {
    conversion_factor = pixel_area(frame, this) * entry;
  }
  pixcore::ListElement<double> factor(nullptr);
  factor.set_label("Conversion Factor");
  factor.set_value(conversion_factor);
  Stat.list.Add(&factor, pixcore::kTypeDouble);
  pixcore::StringCell units(static_cast<char const**>(nullptr));
  units.set_label("Output Flux Units");
  units.set_value(conversion_factor != 1.0 ? "microJansky" : "Units of the input image");
  Stat.list.Add(&units, pixcore::kTypeString);
}

}  // namespace starfit
