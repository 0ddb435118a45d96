// Fuzz target of noisegauge's namelist: any bytes as the file named by -n,
// read into the run's options and names. The step must end with a status
// code or its values, never a crash or a hang.
#include <cstdint>
#include <string>
#include <vector>

#include "background/noisegauge/noisegauge.h"
#include "fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = skyweave::fuzz::write_scratch("noisegauge.nl", data, size);
  NoisegaugeRun run;
  noisegauge_init(run);
  std::vector<std::string> words = {"noisegauge", "-n", path};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  noisegauge_parse_namelist(static_cast<int>(argv.size()), argv.data(), run);
  return 0;
}
