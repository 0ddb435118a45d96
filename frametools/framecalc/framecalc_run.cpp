// framecalc's driver: set-up, the operation word (refused when unknown,
// before any list is opened), the lists, then the list form of the word's
// group.
#include <string>

#include "frametools/framecalc/framecalc.h"
#include "pixcore/file.h"
#include "pixcore/fits_image.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"

namespace framecalc {

namespace {

using pixcore::object;

// The operation word; `owner` reports for the cells local to the driver.
Word parse_operation(object& owner, WordCell& operation) {
  operation.Parse(&owner);
  if (!operation.have_value) {
    object::Stat.PrintErrorMessage(&owner, "operation is not given", code::kMissing);
  }
  // The match is exact, so "mul" is accepted and "Mul" is refused.
  Word word = Word::kMul;
  if (!find_word(operation.value, &word)) {
    const std::string message = std::string("Operation ") + operation.value + " is not implemented";
    object::Stat.PrintErrorMessage(&owner, message.c_str(), code::kUnknownWord);
  }
  return word;
}

void run_two_operands(pixcore::File& inputs, pixcore::File& outputs, WordCell& operation) {
  // A two-operand word takes its second operand from a list or from one fixed image, so both are
  // optional here. The list is tested first: when both are given, the fixed image is not even
  // parsed.
  pixcore::File seconds(kSecondList, pixcore::kOptionalQuiet);
  pixcore::FitsInputImage second_image(kSecondImage, pixcore::kPixelFloat,
                                       pixcore::kOptionalQuiet);
  seconds.Parse();
  if (seconds.filename->have_value) {
    // Optional only until it is named; from here on the list has to open.
    seconds.MakeEssential();
    seconds.Open("r");
    ProcessTwoLists(inputs, seconds, outputs, operation);
  } else {
    ProcessListandImage(inputs, &second_image, outputs, operation);
  }
}

// The constant is parsed only for this group, after both lists are open, so a missing -const is
// reported later than an unknown word.
void run_with_constant(object& owner, pixcore::File& inputs, pixcore::File& outputs,
                       WordCell& operation) {
  pixcore::ListElement<double> constant(kConstant);
  constant.Parse(&owner);
  if (!constant.have_value) {
    object::Stat.PrintErrorMessage(&owner, "operation requires -const value", code::kMissing);
    return;
  }
  ProcessOneListWithConst(inputs, outputs, operation, constant.value);
}

}  // namespace

int framecalc_main(int argc, char** argv) {
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "CXQPROC", "FRAMECALC", "Different operations on images", "CXQ", 1.1,
                 kLog, kAncillary);
  object owner;
  WordCell operation(kOperation);
  const Word word = parse_operation(owner, operation);
  pixcore::File inputs(kImageList, pixcore::kRequired);
  pixcore::File outputs(kOutputList, pixcore::kRequired);
  inputs.Parse();
  inputs.Open("r");
  outputs.Parse();
  // Opened for reading although it is the output list: it is a text file that names the images to
  // write.
  outputs.Open("r");
  // The word only chooses the list form. The cell itself is passed on, and the per-image functions
  // look the word up in it again.
  switch (group_of(word)) {
    case Group::kTwoOperands:
      run_two_operands(inputs, outputs, operation);
      break;
    case Group::kOneOperand:
      ProcessOneList(inputs, outputs, operation);
      break;
    case Group::kWithConstant:
      run_with_constant(owner, inputs, outputs, operation);
      break;
  }
  inputs.Close();
  outputs.Close();
  object::Stat.Exit();
  return 0;
}

}  // namespace framecalc
