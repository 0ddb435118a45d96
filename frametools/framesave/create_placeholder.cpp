// The two placeholders: the frame's size and header, every pixel the value.
#include <fitsio.h>

#include "frametools/framesave/framesave.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/pixel_buffer.h"
#include "pixcore/status.h"

namespace framesave {

using pixcore::object;

namespace {

// The cards a regridded frame carries, at no offset, not refined, by the
// default interpolation.
struct PlaceholderCard {
  char const* name;
  char const* comment;
  int value;
};
constexpr PlaceholderCard kRegriddingCards[] = {
    {"TWRPOFFX", "X offset relative to GRF scheme", 0},
    {"TWRPOFFY", "Y offset relative to GRF scheme", 0},
    {"REFINED", " redefine_pointing applied. 1 is yes", 0},
    {"INT_MTHD", " Interpolation Scheme. 1 is default, 2 is Drizzl", 1},
};

// Names the output, then the frame (so the echo holds the output first),
// reads the frame's size, fills the output with *value and opens it with
// the frame's header. Only the frame's header is read.
void begin_placeholder(pixcore::FitsInputImage& frame, pixcore::FitsOutputImage& output,
                       void* value) {
  output.Parse();
  frame.Parse();
  frame.Open("r");
  int nx = 0, ny = 0, status_x = 0, status_y = 0;
  frame.ReadKey("NAXIS1", &nx, TINT, &status_x);
  frame.ReadKey("NAXIS2", &ny, TINT, &status_y);
  if (status_x != 0 || status_y != 0) {
    object::Stat.PrintErrorMessage(pixcore::kRequired,
                                   "couldn't read NAXIS1 or NAXIS2 in the input image",
                                   code::kSizeMissing);
    return;
  }
  output.Allocate(nx, ny);
  output.SetData(value);
  output.Open("w");
  output.CopyHeader(frame);
}

}  // namespace

void CreateInterp(Process& process) {
  pixcore::FitsInputImage frame(kInput, pixcore::kPixelFloat, pixcore::kRequired);
  pixcore::FitsOutputImage output(kOutput, pixcore::kPixelFloat, pixcore::kRequired);
  begin_placeholder(frame, output, &process.interp_value);
  // A regridded frame given as the model holds these already: each is
  // replaced where it stands, so the placeholder has one card of each.
  for (const PlaceholderCard& card : kRegriddingCards) {
    int value = card.value;
    output.UpdateKey(card.name, card.comment, &value, TINT);
  }
  output.WriteAll();
}

void CreateRmask(Process& process) {
  pixcore::FitsInputImage frame(kInput, pixcore::kPixelFloat, pixcore::kRequired);
  pixcore::FitsOutputImage output(kOutput, pixcore::kPixelShort, pixcore::kRequired);
  begin_placeholder(frame, output, &process.rmask_value);
  output.WriteAll();
}

}  // namespace framesave
