// specgrid: spectral grid reference frames of on- and off-source exposure sets.
#include "frames/specgrid/specgrid.h"

int main(int argc, char** argv) { return specgrid_main(argc, argv); }
