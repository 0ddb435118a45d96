// seamlevel: background offsets of overlapping frames.
#include "background/seamlevel/seamlevel.h"

int main(int argc, char** argv) { return seamlvl_main(argc, argv); }
