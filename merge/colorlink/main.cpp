// colorlink: merges the point-source lists of two to seven bands into one
// band-merged list by chi-square linkage.
#include <cstdio>

#include "merge/colorlink/colorlink_run.h"
#include "support/output/output_file.h"

int main(int argc, char** argv) {
  // An interrupted run leaves no temporary behind.
  skyweave::install_output_cleanup();
  const int status = colorlink_main(argc, argv, colorlink_built_steps());
  std::fflush(stdout);
  return status;
}
