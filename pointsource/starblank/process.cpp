// starblank's masking parameters: prefix, input use, shape and bit.
#include <string>

#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "pointsource/starblank/starblank.h"

namespace starblank {

void Process::Parse() {
  prefix.Parse(this);
  input_use.Parse(this);
  if (!input_use.have_value) input_use.set_value(kCopyHeader);
  box_x.Parse(this);
  box_y.Parse(this);
  radius.Parse(this);
  bit.Parse(this);
  if (!bit.have_value) {
    Stat.PrintErrorMessage(this, "Have to specify the bit to set", code::kParameterMissing);
    return;
  }
  // Only bits 0 to 15 make a 16-bit mask value; any other shift would be
  // undefined or lose the bit.
  if (bit.value < 0 || bit.value > 15) {
    Stat.PrintErrorMessage(this, "Mask_Bit should be from 0 to 15", code::kBitRange);
    return;
  }
  bit.set_value(static_cast<short>(static_cast<unsigned short>(1u << bit.value)));
  // A negative size has no pixels to mark (and its half-size would count
  // from the wrong side of the point).
  for (const pixcore::ListElement<int>* size : {&box_x, &box_y, &radius}) {
    if (size->have_value && size->value < 0) {
      Stat.PrintErrorMessage(this, (std::string(size->label) + " should not be negative").c_str(),
                             code::kSizeRange);
      return;
    }
  }
  if (!radius.have_value && !(box_x.have_value && box_y.have_value)) {
    Stat.PrintErrorMessage(this, "Have to specify either the box or the circle radius to mask",
                           code::kParameterMissing);
  }
}

void Process::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(&prefix, pixcore::kTypeString);
  list->Add(&input_use, pixcore::kTypeString);
  list->Add(&box_x, pixcore::kTypeInt);
  list->Add(&box_y, pixcore::kTypeInt);
  list->Add(&radius, pixcore::kTypeInt);
  list->Add(&bit, pixcore::kTypeShort);
}

void Process::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

}  // namespace starblank
