#include "pointing/aimtune/tests/aimtune_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/synth/fits_frames.h"
#include "tests/synth/tarn_tables.h"
#include "tests/synth/text_files.h"

namespace aimtune_test {

using skyweave::synth::write_text_file;

RunDir::RunDir(const std::string& code_file) {
  if (!code_file.empty()) {
    mkdir(dir_.file("codes").c_str(), 0755);
    write_text_file(dir_.file("codes/aimtune_errcodes.h"), code_file);
  }
  skyweave::synth::FrameDescription frame;
  frame.nx = 8;
  frame.ny = 8;
  skyweave::synth::write_frame(dir_.file("a.fits"), frame);
  frame.ra += 0.001;
  skyweave::synth::write_frame(dir_.file("b.fits"), frame);
  write_text_file(dir_.file("images.lst"), "a.fits\nb.fits\n");
  write_text_file(dir_.file("tables.lst"), "a.tbl\nb.tbl\n");
}

skyweave::testing::ProgramResult RunDir::run(std::vector<std::string> args) const {
  for (auto& a : args) {
    for (std::size_t at = a.find("{D}"); at != std::string::npos; at = a.find("{D}")) {
      a.replace(at, 3, dir_.path());
    }
  }
  return skyweave::testing::run_program("aimtune", args, dir_.path());
}

std::string RunDir::log(const std::string& name) const {
  std::ifstream in(dir_.file(name));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool RunDir::exists(const std::string& name) const {
  struct stat info;
  return stat(dir_.file(name).c_str(), &info) == 0;
}

}  // namespace aimtune_test
