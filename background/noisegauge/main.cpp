// noisegauge: signal-to-noise and noise images of one input image.
#include "background/noisegauge/noisegauge.h"
#include "support/output/output_file.h"

int main(int argc, char** argv) {
  skyweave::install_output_cleanup();
  return noisegauge_main(argc, argv);
}
