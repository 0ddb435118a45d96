// idlookup: finds one source's records in the products of a colorlink run.
#include "merge/idlookup/idlookup.h"
#include "support/output/output_file.h"

int main(int argc, char** argv) {
  // A full disk is reported rather than ending the process, and an
  // interrupt removes the unfinished outputs.
  skyweave::install_output_cleanup();
  return idlookup_run(argc, argv);
}
