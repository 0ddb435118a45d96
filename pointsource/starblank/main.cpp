// starblank: masks points in a stack of bit masks.
// The class library's tool-wide statics come from its own object file.
#include "pointsource/starblank/starblank.h"

int main(int argc, char** argv) { return starblank::starblank_main(argc, argv); }
