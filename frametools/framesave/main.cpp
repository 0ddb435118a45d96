// framesave: a constant placeholder of a frame.
#include "frametools/framesave/framesave.h"

int main(int argc, char** argv) { return framesave::framesave_main(argc, argv); }
