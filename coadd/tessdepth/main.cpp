// tessdepth: coverage tiles of regridded frames.
#include "coadd/tessdepth/tessdepth.h"

int main(int argc, char** argv) { return tessdepth_main(argc, argv); }
