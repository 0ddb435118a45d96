// depthclip: sets the poorly covered pixels of a coverage map to 0.
#include "frametools/depthclip/depthclip.h"

int main(int argc, char** argv) { return depthclip::depthclip_main(argc, argv); }
