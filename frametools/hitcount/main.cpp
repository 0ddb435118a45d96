// hitcount: hit statistics of the flagged pixel groups of a list of masks.
// The class library's tool-wide statics come from its own object file.
#include "frametools/hitcount/hitcount.h"

int main(int argc, char** argv) { return hitcount::hitcount_main(argc, argv); }
