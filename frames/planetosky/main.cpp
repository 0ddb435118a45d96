// planetosky: pixel to sky conversion of point-source tables.
#include "frames/planetosky/planetosky.h"

int main(int argc, char** argv) { return planetosky_main(argc, argv); }
