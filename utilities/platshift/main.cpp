// platshift: the platform preprocessor for Fortran sources.
#include "support/output/output_file.h"
#include "utilities/platshift/platshift.h"

int main(int argc, char** argv) {
  // A full disk is reported rather than ending the process, and an
  // interrupt removes the unfinished output.
  skyweave::install_output_cleanup();
  return platshift_run(argc, argv);
}
