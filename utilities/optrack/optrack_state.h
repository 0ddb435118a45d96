// The one state record of the optrack library: the parameter table, the
// program's name and version, the sub-versions, the verbosity and the
// header cards. Only the library's sources and its tests include this.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "utilities/optrack/optrack.h"

struct OptrackParam {
  std::string flag;
  std::string name;
  std::string description;
  std::string type;
  std::string unit;
  int array_size = 0;
  std::string qualifier;
  std::string default_value;
  std::string default_text;
  void* target = nullptr;
  bool given = false;
  std::string value;  // the default until the flag is given
};

struct OptrackState {
  std::vector<OptrackParam> params;
  std::string program;
  std::string version;
  std::vector<std::pair<std::string, std::string>> subvers;
  int verbosity = 1;
  std::array<std::array<char, kOptrackCardLength + 1>, kOptrackMaxCards> cards{};
  std::array<const char*, kOptrackMaxCards + 1> card_list{};
};

// The library's state.
OptrackState& optrack_state();

// optrack_reset: back to the state at process start, so tests can run one
// case after another in one process.
void optrack_reset();
