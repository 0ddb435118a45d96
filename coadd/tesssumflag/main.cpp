// tesssumflag: tiled co-addition of regridded bit masks.
#include "coadd/tesssumflag/tesssumflag.h"

int main(int argc, char** argv) { return tesssumflag_main(argc, argv); }
