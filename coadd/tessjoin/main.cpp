// tessjoin: joins co-addition tiles into one mosaic of the GRF.
#include "coadd/tessjoin/tessjoin.h"

int main(int argc, char** argv) { return tessjoin_main(argc, argv); }
