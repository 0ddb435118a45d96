// Fuzz target of aimtune's own text inputs: any bytes as its namelist file
// (section AIMTUNEIN and its items), as the image and source-table lists,
// and as the absolute source list. Each reader must end with a status code
// or its values, never a crash or a hang.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "pointing/aimtune/aimtune.h"

namespace {

// A run's records as its set-up step leaves them.
struct Run {
  AimtuneParams params;
  AimtuneFiles files;
  AimtuneStatus status;
  Run() { aimtune_init_constants(&params, &files, &status); }
};

void parse_namelist(const std::string& path) {
  Run run;
  std::vector<std::string> words = {"aimtune", "-n", path};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  aimtune_parse_namelist(static_cast<int>(argv.size()), argv.data(), &run.params, &run.files,
                         &run.status);
  if (run.status.qa_stream != nullptr) std::fclose(run.status.qa_stream);  // the run's exit would
}

void read_lists(const std::string& path) {
  Run run;
  run.files.image_list = path;
  run.files.table_list = path;
  AimtuneImages images;
  AimtuneAbsolute absolute;
  aimtune_read_data(run.params, &run.files, &images, &absolute, &run.status);
}

void read_absolute(const std::string& path) {
  Run run;
  run.files.absolute_list = path;
  AimtuneAbsolute absolute;
  aimtune_read_absolute_list(run.files, &absolute, &run.status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = skyweave::fuzz::write_scratch("aimtune.txt", data, size);
  // The run's own file (the QA log) and relative list names stay in the
  // scratch folder; the engine's corpus paths are relative to the start.
  char start[4096];
  skyweave::fuzz::require(getcwd(start, sizeof start) != nullptr, "no working folder");
  skyweave::fuzz::require(chdir(skyweave::fuzz::scratch_path("").c_str()) == 0,
                          "cannot enter the scratch folder");
  parse_namelist(path);
  read_lists(path);
  read_absolute(path);
  skyweave::fuzz::require(chdir(start) == 0, "cannot return to the working folder");
  return 0;
}
