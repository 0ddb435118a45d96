// offsetpeel: subtracts each image's background offset.
#include "background/offsets/offsets.h"

int main(int argc, char** argv) { return offsets_main(offsetpeel_twin(), argc, argv); }
