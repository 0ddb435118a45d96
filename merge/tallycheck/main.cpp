// tallycheck: the spectral-combination summary of a band-merged table.
#include "merge/tallycheck/tallycheck.h"
#include "support/output/output_file.h"

int main(int argc, char** argv) {
  // A full disk is reported rather than ending the process, and an
  // interrupt removes the unfinished outputs.
  skyweave::install_output_cleanup();
  return tallycheck_run(argc, argv);
}
