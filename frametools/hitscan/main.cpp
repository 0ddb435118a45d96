// hitscan: radiation hits found in a frame and marked in its mask.
// The class library's tool-wide statics come from its own object file.
#include "frametools/hitscan/hitscan.h"

int main(int argc, char** argv) { return hitscan::hitscan_main(argc, argv); }
