// tilelink: writes the detection map, the frames that hold each detection.
#include "pointsource/tilelink/tilelink.h"

int main(int argc, char** argv) { return tilelink::tilelink_main(argc, argv); }
