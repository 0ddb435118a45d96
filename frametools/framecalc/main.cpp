// framecalc: pixel arithmetic on lists of frames.
#include "frametools/framecalc/framecalc.h"

int main(int argc, char** argv) { return framecalc::framecalc_main(argc, argv); }
