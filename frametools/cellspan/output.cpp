// Writing the area map with the frame's linear WCS, then the relative map
// as a copy of its header.
#include <fitsio.h>

#include "frametools/cellspan/cellspan.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/list_element.h"

namespace cellspan {

namespace {

char const* const kCdNames[4] = {"CD1_1", "CD1_2", "CD2_1", "CD2_2"};
char kCreator[] = "cellspan: sky area of each pixel from the SIP distortion and the CD matrix";

// CTYPE1/2 and CRVAL1/2 as the frame gives them, the distortion suffix
// dropped, so that readers take the maps' linear WCS for the frame's.
void write_linear_wcs(pixcore::FitsOutputImage& area, const LinearWcs& wcs) {
  for (int axis = 0; axis < 2; ++axis) {
    if (!wcs.have_ctype[axis]) continue;
    const std::string key = "CTYPE" + std::to_string(axis + 1);
    std::string value = wcs.ctype[axis];
    area.WriteKey(key.c_str(), wcs.ctype_comment[axis].c_str(), value.data(), TSTRING);
  }
  for (int axis = 0; axis < 2; ++axis) {
    if (!wcs.have_crval[axis]) continue;
    const std::string key = "CRVAL" + std::to_string(axis + 1);
    double value = wcs.crval[axis];
    area.WriteKey(key.c_str(), wcs.crval_comment[axis].c_str(), &value, TDOUBLE);
  }
}

void write_area_map(pixcore::FitsOutputImage& area, const DistCoeff& coeff, const double* cd,
                    const LinearWcs& wcs) {
  area.Open("w");
  area.WriteStdKeywords();
  char unit[] = "arcsec^2";
  area.WriteKey("BUNIT", "units of the image", unit, TSTRING);
  for (int k = 0; k < 4; ++k) {
    double value = cd[k];
    area.WriteKey(kCdNames[k], "cd matrix element", &value, TDOUBLE);
  }
  double crpix[2] = {coeff.crpix1, coeff.crpix2};
  area.WriteKey("CRPIX1", "array referrence point", &crpix[0], TDOUBLE);
  area.WriteKey("CRPIX2", "array referrence point", &crpix[1], TDOUBLE);
  write_linear_wcs(area, wcs);
  area.WriteKey("HISTORY", "Creator", kCreator, TSTRING);
  area.WriteGeneral();
  area.WriteImage();
  area.WriteParameterList();
}

}  // namespace

void Output(pixcore::FitsOutputImage& area, pixcore::FitsOutputImage& relative,
            const DistCoeff& coeff, const double* cd, const LinearWcs& wcs) {
  write_area_map(area, coeff, cd, wcs);
  if (relative.filename == nullptr || !relative.filename->have_value) return;
  relative.Open("w");
  relative.CopyHeader(area);
  char blank[] = " ";
  relative.UpdateKey("BUNIT", "units of the image", blank, TSTRING);
  relative.WriteAll();
}

}  // namespace cellspan
