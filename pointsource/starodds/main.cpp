// starodds: a point-source probability map of an image.
#include "pointsource/starodds/starodds.h"

int main(int argc, char** argv) { return starodds::starodds_main(argc, argv); }
