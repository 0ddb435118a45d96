// cellspan: the pixel-area maps of a distorted frame.
#include "frametools/cellspan/cellspan.h"

int main(int argc, char** argv) { return cellspan::cellspan_main(argc, argv); }
