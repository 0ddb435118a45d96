// offsetpile: adds each image's background offset back.
#include "background/offsets/offsets.h"

int main(int argc, char** argv) { return offsets_main(offsetpile_twin(), argc, argv); }
