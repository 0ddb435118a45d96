// hitflag: the flagged pixel groups of a mask listed as detections.
// The class library's tool-wide statics come from its own object file.
#include "frametools/hitflag/hitflag.h"

int main(int argc, char** argv) { return hitflag::hitflag_main(argc, argv); }
