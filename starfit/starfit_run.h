// The starfit run: set-up, parameters, inputs, fitting and outputs, in
// that order; a failure ends the process with its status code.
#pragma once

namespace starfit {

// The whole run of the program; returns 0 after a successful run.
int starfit_main(int argc, char** argv);

}  // namespace starfit
