// starpaint's output selection and the run's random stream.
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "pointsource/starpaint/starpaint.h"

namespace starpaint {

Process::Process() : pixcore::object(pixcore::kRequired) {}

void Process::Parse() {
  int* flags[] = {&model, &pointless, &ratio, &added, &sigma};
  pixcore::StringCell* cells[] = {&model_prefix, &pointless_prefix, &ratio_prefix, &added_prefix,
                                  &sigma_prefix};
  for (int k = 0; k < 5; ++k) {
    cells[k]->Parse(this);
    *flags[k] = cells[k]->have_value ? 1 : 0;
  }
  // Read whenever given: the Poisson noise needs the gain too.
  gain.Parse(this);
  read_noise.Parse(this);
  if (sigma && !gain.have_value) {
    Stat.PrintErrorMessage(this, "Gain is not given, create_sigma is selected", code::kParameterMissing);
    return;
  }
  if (sigma && !read_noise.have_value) {
    Stat.PrintErrorMessage(this, "Read_Noise is not given, create_sigma is selected",
                           code::kParameterMissing);
    return;
  }
  if (!(model || pointless || ratio || added || sigma)) {
    Stat.PrintErrorMessage(this, "no output requested, no point running", code::kParameterMissing);
  }
}

void Process::AddParameterToOutputList(pixcore::OutputList* list) {
  for (pixcore::StringCell* cell :
       {&pointless_prefix, &model_prefix, &ratio_prefix, &added_prefix, &sigma_prefix}) {
    list->Add(cell, pixcore::kTypeString);
  }
  list->Add(&gain, pixcore::kTypeDouble);
  list->Add(&read_noise, pixcore::kTypeDouble);
}

void Process::AddParameterToOutputList() { AddParameterToOutputList(&Stat.list); }

void Process::GenerateRandom() {
  draw1 = 1.0 - 2.0 * drand48();
  draw2 = 1.0 - 2.0 * drand48();
}

// One stream for the whole run: images painted within one second, and the
// sources of one image, draw different numbers; the process id keeps two
// runs started in the same second apart.
void SeedRandomStream() {
  const long now = static_cast<long>(std::time(nullptr));
  srand48(now ^ (static_cast<long>(getpid()) << 16));
}

}  // namespace starpaint
