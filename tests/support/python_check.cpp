/*
 * Runs a check script by giving run_program the interpreter's full path, with the script as the
 * first argument.
 */
#include "tests/support/python_check.h"

namespace skyweave::testing {

ProgramResult run_python(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> all = {script};
  all.insert(all.end(), args.begin(), args.end());
  return run_program("/usr/bin/python3", all);
}

}  // namespace skyweave::testing
