// refgrid: derives the grid reference frame of a set of frames from their
// multi-frame table and writes it as a GRF table.
#include <cstdio>

#include "frames/refgrid/refgrid_run.h"

int main(int argc, char** argv) {
  const int status = refgrid_main(argc, argv);
  std::fflush(stdout);
  return status;
}
