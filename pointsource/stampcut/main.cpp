// stampcut: cuts postage stamps around points from a stack of images.
// The class library's tool-wide statics come from its own object file.
#include "pointsource/stampcut/stampcut.h"

int main(int argc, char** argv) { return stampcut::stampcut_main(argc, argv); }
