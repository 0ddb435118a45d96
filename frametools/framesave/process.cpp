// The mode and the pixel value of the placeholder.
#include "frametools/framesave/framesave.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"

namespace framesave {

namespace {

// The text as pixcore reads a cell of type T: a leading number of the type,
// else the parse error with the cell's label and the text, which ends the run.
template <class T>
T read_value(const pixcore::StringCell& cell) {
  T value{};
  const pixcore::implementation::Conversion result =
      pixcore::implementation::do_parse(cell.value, value);
  pixcore::implementation::report_unreadable(cell.label, cell.option, pixcore::CellTraits<T>::name,
                                             cell.value, result);
  return value;
}

}  // namespace

Process::Process(char const** mode_descriptor, char const** value_descriptor)
    : mode(mode_descriptor), pixel_value(value_descriptor) {}

void Process::Parse() {
  mode.Parse(this);
  if (!mode.have_value) {
    Stat.PrintErrorMessage(this, "mode is not given", code::kParameter);
    return;
  }
  Stat.PrintMessage(this, "mode #", mode.value);
  if (!mode.equal(INTERP) && !mode.equal(RMASK)) {
    Stat.PrintErrorMessage(this, "mode unknown", code::kParameter);
    return;
  }
  pixel_value.Parse(this);
  if (!pixel_value.have_value) {
    Stat.PrintErrorMessage(this, "pixel value is not given", code::kParameter);
    return;
  }
  Stat.PrintMessage(this, "pixel value", pixel_value.value);
  ConvertValue();
}

// Before anything is opened: a value that does not read, or does not fit
// the mode's type, ends the run instead of becoming 0 or wrapping around.
void Process::ConvertValue() {
  if (mode.equal(INTERP)) {
    interp_value = static_cast<float>(read_value<double>(pixel_value));
  } else {
    rmask_value = read_value<short>(pixel_value);
  }
}

void Process::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(&mode, pixcore::kTypeInt);
  list->Add(&pixel_value, pixcore::kTypeString);
}

void Process::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

}  // namespace framesave
