// What the frame tools' program tests share: a run of the tool, a plain
// frame, the run log's lines of a status code, and a command line with a
// case's options laid over it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace frametools_test {

// Runs the built tool in the folder with the build's ancillary folder.
inline skyweave::testing::ProgramResult run_tool(const std::string& tool,
                                                 const skyweave::synth::TempDir& d,
                                                 std::vector<std::string> args,
                                                 unsigned limit_s = 60) {
  args.insert(args.end(), {"-a", SKYWEAVE_ANCILLARY_DIR});
  return skyweave::testing::run_program(tool, args, d.path(), limit_s);
}

// A frame of nx x ny pixels with the default world coordinates.
inline skyweave::synth::FrameDescription plain_frame(long nx, long ny) {
  skyweave::synth::FrameDescription f;
  f.nx = nx;
  f.ny = ny;
  return f;
}

// The run log's two lines of a status code: the message id (of a CFITSIO
// status, the status without its flag), then the function id after the
// message's name.
inline bool logged_code(const std::string& log, unsigned code) {
  char message[64], function[64];
  const unsigned id = (code & 0x1000u) != 0 ? code & 0xFFFu : code & 0xFFFFu;
  std::snprintf(message, sizeof message, "Status Message: 0x%04x\n", id);
  std::snprintf(function, sizeof function, " from Function 0x%04x", code >> 16);
  const size_t at = log.find(message);
  return at != std::string::npos && log.find(function, at) != std::string::npos;
}

// `args` with the pairs of `options` laid over it: an option it has takes
// the new value, another is added; "-no<option>" (alone) removes -<option>
// and its value.
inline std::vector<std::string> with_options(std::vector<std::string> args,
                                             const std::vector<std::string>& options) {
  for (size_t i = 0; i < options.size();) {
    if (options[i].rfind("-no", 0) == 0) {
      auto at = std::find(args.begin(), args.end(), "-" + options[i].substr(3));
      if (at != args.end()) args.erase(at, at + 2);
      i += 1;
      continue;
    }
    auto given = std::find(args.begin(), args.end(), options[i]);
    if (given != args.end()) {
      *(given + 1) = options[i + 1];
    } else {
      args.insert(args.end(), {options[i], options[i + 1]});
    }
    i += 2;
  }
  return args;
}

}  // namespace frametools_test
