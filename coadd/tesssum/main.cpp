// tesssum: tiled weighted co-addition of regridded frames.
#include "coadd/tesssum/tesssum.h"

int main(int argc, char** argv) { return tesssum_main(argc, argv); }
