// starfit: fits point sources with a PRF in all frames that contain them.
#include "starfit/starfit_run.h"

int main(int argc, char** argv) { return starfit::starfit_main(argc, argv); }
