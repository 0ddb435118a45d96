// skyflatten: sky to pixel conversion of point-source tables.
#include "frames/skyflatten/skyflatten.h"

int main(int argc, char** argv) { return skyflatten_main(argc, argv); }
