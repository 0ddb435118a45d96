// The run parameters: each word checked against its choices, the prior
// against its range, and defaults stored so that they are echoed.
#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "pointsource/starodds/starodds.h"

namespace starodds {

// The four cells get their values in Parse, while zero_back is settled here from entry 1 of its
// descriptor, the option word.
Process::Process(char const** mode_descriptor, char const** noise_descriptor,
                 char const** apriori_descriptor, char const** zero_back_descriptor,
                 char const** option_descriptor)
    : mode(std::make_unique<pixcore::StringCell>(mode_descriptor)),
      noise_type(std::make_unique<pixcore::StringCell>(noise_descriptor)),
      apriori(std::make_unique<pixcore::ListElement<double>>(apriori_descriptor)),
      option(std::make_unique<pixcore::ListElement<int>>(option_descriptor)) {
  // A presence switch of the command line only: the namelist is not read.
  CheckCommandLineOption(&zero_back, const_cast<char*>(zero_back_descriptor[1]));
}

void Process::Parse() {
  ParseMode();
  ParseNoiseType();
  ParseApriori();
  ParseOption();
}

void Process::ParseMode() {
  mode->Parse(this);
  if (!mode->have_value) {
    Stat.PrintMessage(this, "mode is not given, using the default", kPrfMode);
    mode->set_value(kPrfMode);
    return;
  }
  // equal gives nonzero on a match, so both negations hold only for a word that is neither choice.
  if (!mode->equal(kPsfMode) && !mode->equal(kPrfMode)) {
    Stat.PrintErrorMessage(this, "mode unknown", mode->value, code::kUnknownWord);
    return;
  }
  Stat.PrintMessage(this, "mode ", mode->value);
}

void Process::ParseNoiseType() {
  noise_type->Parse(this);
  if (!noise_type->have_value) {
    Stat.PrintMessage(this, "noise type is not given, using the default", kExternalNoise);
    // With this default Read_Input takes its weights from the uncertainty image instead of filling
    // them with 1, so a run that gives no noise type needs Sigma_Filename.
    noise_type->set_value(kExternalNoise);
    return;
  }
  if (!noise_type->equal(kInternalNoise) && !noise_type->equal(kExternalNoise)) {
    Stat.PrintErrorMessage(this, "noise type unknown", noise_type->value, code::kUnknownWord);
    return;
  }
  Stat.PrintMessage(this, "noise type", noise_type->value);
}

void Process::ParseApriori() {
  apriori->Parse(this);
  if (!apriori->have_value) {
    Stat.PrintMessage(this, "a priori probability is not given, using the default", default_prior);
    // default_prior is a public member starting at 0.1; a value changed before Parse is stored
    // here and skips the range check below.
    apriori->set_value(default_prior);
    return;
  }
  // Echoed before the range check, so a refused value is still shown, which the error text leaves
  // out. Both ends, 0 and 1, are accepted.
  Stat.PrintMessage(this, "a priori probability", apriori->value);
  // Written so that a NaN is refused as well.
  if (!(apriori->value >= 0.0 && apriori->value <= 1.0)) {
    Stat.PrintErrorMessage(this, "a priori probability is out of range", code::kParameterRange);
  }
}

void Process::ParseOption() {
  option->Parse(this);
  if (!option->have_value) {
    Stat.PrintMessage(this, "Option is not given, using the default",
                      static_cast<double>(kDefaultOption));
    option->set_value(kDefaultOption);
    return;
  }
  Stat.PrintMessage(this, "Option ", option->value);
  // ComputeProbability treats every value but 2 as option 1, so a 3 let through here would run
  // silently as option 1.
  if (option->value != 1 && option->value != 2) {
    Stat.PrintErrorMessage(this, "only Options 1 and 2 supported", code::kParameterRange);
  }
}

// Each type tag has to match its cell's element type, such as double for apriori. zero_back has no
// cell and is not listed.
void Process::AddParameterToOutputList(pixcore::OutputList* list) {
  list->Add(mode.get(), pixcore::kTypeString);
  list->Add(noise_type.get(), pixcore::kTypeString);
  list->Add(apriori.get(), pixcore::kTypeDouble);
  list->Add(option.get(), pixcore::kTypeInt);
}

void Process::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

}  // namespace starodds
