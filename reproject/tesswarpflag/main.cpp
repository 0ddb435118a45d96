// tesswarpflag: bit masks onto the grid reference frame.
#include "reproject/tesswarpflag/tesswarpflag.h"

int main(int argc, char** argv) { return tesswarpflag_main(argc, argv); }
