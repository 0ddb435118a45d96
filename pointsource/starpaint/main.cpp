// starpaint: paints point sources into images with the PRF.
// The class library's tool-wide statics come from its own object file.
#include "pointsource/starpaint/starpaint.h"

int main(int argc, char** argv) { return starpaint::starpaint_main(argc, argv); }
