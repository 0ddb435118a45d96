// The point-source table's flux conversion: from the first frame's
// surface-brightness unit (BUNIT) and pixel area to microjansky.
#include <cstdio>

#include "pixcore/fits_image.h"
#include "pixcore/list_element.h"
#include "pixcore/status.h"
#include "starfit/common/surface_brightness.h"
#include "starfit/point_source_table.h"

namespace starfit {

// Takes the unit from the first line of the image list alone, so one factor serves the whole
// table. The factor and the resulting unit name are then added to the shared output list.
void MyTableOutputList::FindConversionFactor(pixcore::File& image_list) {
  image_list.Open("r");
  char name[pixcore::File::kMaxLineLength + 1] = "";
  image_list.ReadLine(name, 1);
  pixcore::FitsInputImage frame(name, pixcore::kPixelFloat, pixcore::kRequired);
  char bunit[FLEN_VALUE] = "";
  int status = 0;
  frame.ReadKey("BUNIT", bunit, TSTRING, &status);
  // A factor of 1.0 leaves fluxes in the input unit. It stays in force when BUNIT is missing or
  // the unit lookup returns 0, both of which give a warning and not an error.
  conversion_factor = 1.0;
  if (status != 0) {
    std::printf("Warning, keyword BUNIT is not specified,\nproceed at your own risk!\n");
  } else if (const double entry = surface_brightness_factor(bunit); entry == 0.0) {
    std::printf("Warning, the units %s are not of surface brightness,\nproceed at your own risk!\n",
                bunit);
  } else {
    // Surface brightness times pixel area gives flux: an area of 2 and a unit factor of 3 make 6.
    conversion_factor = frame_pixel_area(frame, this) * entry;
  }
  // These cells have no descriptor to take a name from, so their labels are set by hand.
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
