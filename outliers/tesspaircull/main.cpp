// tesspaircull: dual outliers, the detections too few overlapping images share.
#include "outliers/tesspaircull/tesspaircull.h"

int main(int argc, char** argv) { return tesspaircull_main(argc, argv); }
