// tessjoinflag: joins mask tiles into one mask of the GRF.
#include "coadd/tessjoinflag/tessjoinflag.h"

int main(int argc, char** argv) { return tessjoinflag_main(argc, argv); }
