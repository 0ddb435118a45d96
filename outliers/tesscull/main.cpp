// tesscull: outlier detection over the stacks of regridded frames.
#include "outliers/tesscull/tesscull.h"

int main(int argc, char** argv) { return tesscull_main(argc, argv); }
