// tesscast: detection maps onto the grid reference frame.
#include "reproject/tesscast/tesscast.h"

int main(int argc, char** argv) { return tesscast_main(argc, argv); }
