// tesscarve: a large image cut onto the frames of a multi-frame table.
#include "reproject/tesscarve/tesscarve.h"

int main(int argc, char** argv) { return tesscarve_main(argc, argv); }
