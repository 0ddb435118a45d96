// respbuild: estimates a point response function from stamps of stars.
#include "pointsource/respbuild/respbuild.h"

int main(int argc, char** argv) { return respbuild::respbuild_main(argc, argv); }
