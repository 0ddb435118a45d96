// The default grouping distance of user mode, from the instrument that
// took the first frame.
#include <cstdio>
#include <cstring>

#include "pixcore/fits_image.h"
#include "pixcore/status.h"
#include "starfit/input_files.h"
#include "starfit/run_state.h"

namespace starfit {

// The comparison is exact, including case and blanks. A result of 0 leaves the distance unset, as
// MELK with channel 3 does.
double instrument_angular_distance(const char* instrument, int channel) {
  if (std::strcmp(instrument, "KORU") == 0) return 2.0;
  if (std::strcmp(instrument, "MELK") == 0) {
    if (channel == 1) return 6.0;
    if (channel == 2) return 18.0;
  }
  return 0.0;
}

void ApplyInstrumentDefault(pixcore::File& image_list) {
  // A distance already set wins over the instrument's, and outside user mode the image list is not
  // touched.
  if (USER_INPUT == 0 || ANGULAR_DIST != 0.0) return;
  image_list.Open("r");
  char name[pixcore::File::kMaxLineLength + 1] = "";
  image_list.ReadListLine(name, 1);
  pixcore::FitsInputImage frame(name, pixcore::kPixelFloat, pixcore::kRequired);
  char instrument[FLEN_VALUE] = "";
  int channel = 0;
  // Two status variables keep the reads independent, so a missing first keyword cannot hide the
  // outcome of the second. Both must be 0, or ANGULAR_DIST stays 0.
  int instrument_status = 0;
  int channel_status = 0;
  frame.ReadKey("INSTRUME", instrument, TSTRING, &instrument_status);
  frame.ReadKey("CHNLNUM", &channel, TINT, &channel_status);
  if (instrument_status == 0 && channel_status == 0) {
    ANGULAR_DIST = instrument_angular_distance(instrument, channel);
  }
  if (pixcore::object::Stat.debug) {
    std::printf("instr[%s] chn %d ang. seperation %f\n", instrument, channel, ANGULAR_DIST);
  }
}

}  // namespace starfit
