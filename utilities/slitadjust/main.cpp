// slitadjust: applies a wavelength-dependent correction to a spectrum table.
#include "support/output/output_file.h"
#include "utilities/optrack/optrack.h"
#include "utilities/slitadjust/slitadjust.h"

int main(int argc, char** argv) {
  // A full disk is reported rather than ending the process, and an
  // interrupt removes the unfinished output.
  skyweave::install_output_cleanup();
  const int status = osk_tune(argc, argv);
  // A table that cannot be opened ends the run without the end line.
  if (status < 0) return kSlitOpenExitStatus;
  param_exit(status);
}
