// Reading outputs back with outside tools in Python (astropy), so a test can
// show that readers we did not write take our files as we mean them.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace skyweave::testing {

// The exit status a check script gives when a module it needs is missing
// (it then checks nothing: the test skips).
constexpr int kPythonModuleMissing = 77;

// Runs `script` (a path) with `args` under the system packages' Python
// interpreter (where python3-astropy installs).
ProgramResult run_python(const std::string& script, const std::vector<std::string>& args);

}  // namespace skyweave::testing
