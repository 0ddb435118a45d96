// dualveil: a long exposure repaired from a short one.
#include "frametools/dualveil/dualveil.h"

int main(int argc, char** argv) { return dualveil::dualveil_main(argc, argv); }
