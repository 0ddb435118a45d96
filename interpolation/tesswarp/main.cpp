// tesswarp: regrids input frames onto the grid reference frame.
#include "interpolation/tesswarp/tesswarp.h"

int main(int argc, char** argv) { return tesswarp_main(argc, argv); }
