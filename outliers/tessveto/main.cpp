// tessveto: rejection masks of the frames from their masks and outlier maps.
#include "outliers/tessveto/tessveto.h"

int main(int argc, char** argv) { return tessveto_main(argc, argv); }
