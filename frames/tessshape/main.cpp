// tessshape: GRF, tile and image-placement tables of a mosaic.
#include "frames/tessshape/tessshape.h"

int main(int argc, char** argv) { return tessshape_main(argc, argv); }
