// framesave: a placeholder frame of the size and header of a given frame,
// every pixel one value: an interpolated-frame placeholder (float, with the
// regridding keywords at no offset) or a mask placeholder (16-bit).
#pragma once

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/object.h"

namespace pixcore {
class OutputList;
class ToolUsage;
}  // namespace pixcore

namespace framesave {

namespace code {
inline constexpr int kParameter = pixcore::fn::PARAMETER_PARSE | pixcore::msg::VALUE_OUT_OF_RANGE;
// The bare message id: the frame's size is missing.
inline constexpr int kSizeMissing = pixcore::msg::VALUE_MISSING;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kInput[];
extern char const* kMode[];
extern char const* kOutput[];
extern char const* kPixelValue[];
extern char const* kLog[];
extern char const* kAncillary[];

// The two placeholders.
inline constexpr int INTERP = 1;  // an interpolated frame: float pixels
inline constexpr int RMASK = 2;   // a mask: 16-bit pixels

// The command-line table: the usage text and the options framesave knows.
const pixcore::ToolUsage& usage_table();

// The mode and the pixel value. The value is held as text and converted by
// the mode's pixel type, as pixcore converts a cell of that type.
class Process : public pixcore::object {
 public:
  Process(char const** mode_descriptor, char const** value_descriptor);

  // The mode (1 or 2), then the value, which must read as a double (mode
  // 1) or a short (mode 2); every refusal ends the run (0x260049).
  void Parse() override;
  // Never called by the run: neither cell is echoed.
  void AddParameterToOutputList(pixcore::OutputList* list) override;
  void AddParameterToOutputList() override;

  pixcore::ListElement<int> mode;
  pixcore::StringCell pixel_value;
  float interp_value = 0.0f;  // the value in mode 1
  short rmask_value = 0;      // the value in mode 2

 private:
  void ConvertValue();
};

// Make and write the placeholder of the mode; their image objects live
// only during the call.
void CreateInterp(Process& process);
void CreateRmask(Process& process);

int framesave_main(int argc, char** argv);

}  // namespace framesave
