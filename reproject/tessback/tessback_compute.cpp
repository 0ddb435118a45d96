// tessback's computation step: the frame loop and the repaired outputs
// come here; until then a run reads and checks its inputs and ends.
#include "reproject/tessback/tessback.h"

void tessback_compute_results(TessbackOptions*, TessbackFiles*, TessbackLists*, TessbackFrame*,
                              ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
}
