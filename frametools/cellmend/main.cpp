// cellmend: replaces the bad pixels of a frame from ring neighbours.
#include "frametools/cellmend/cellmend.h"

int main(int argc, char** argv) { return cellmend::cellmend_main(argc, argv); }
