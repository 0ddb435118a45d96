// tessback: repair of regridded frames where rejected input pixels landed.
#include "reproject/tessback/tessback.h"

int main(int argc, char** argv) { return tessback_main(argc, argv); }
