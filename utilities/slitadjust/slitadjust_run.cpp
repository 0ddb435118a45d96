// The run of slitadjust: parameters, tuning table, corrected table.
#include "utilities/slitadjust/slitadjust.h"

int osk_tune(int argc, char** argv) {
  static SlitParams params;  // the targets stay valid for optrack's echo and end line
  if (parse_params(argc, argv, &params) != 0) return 1;
  SlitTuning tuning;
  if (read_retune_file(params.tunefile, params.verbosity, &tuning) != 0) return 1;
  const int rc = do_update(params, tuning);
  if (rc == kSlitOpenFailure) return kSlitOpenFailure;
  return rc == 0 ? 0 : 1;
}
