// glitchscan: marks pulled-up columns and multiplexer bleed of a frame in
// a byte mask.
#include "frametools/glitchscan/glitchscan.h"

int main(int argc, char** argv) { return glitchscan::glitchscan_main(argc, argv); }
