// flat: a flat field or a dark from a stack of frames, and the corrected
// frames.
#include "frametools/flat/flat.h"

int main(int argc, char** argv) { return flat::flat_main(argc, argv); }
