// The parameters of slitadjust, declared to optrack.
#include "utilities/optrack/optrack.h"
#include "utilities/slitadjust/slitadjust.h"

void slitadjust_declare(SlitParams* params) {
  param(params->infile, "-i INFILE name of input table", "infile");
  param(params->tunefile, "-t INFILE name of tuning table", "infile");
  param(params->outfile, "-o OUTFILE name of output table", "outfile");
  // The text after the dash is the default, so -v may be left out; the three file names carry none
  // and are required.
  param(&params->verbosity, "-v VERBOSE level of printed messages", "int - 1");
}

// The targets must be declared before param_begin, which fills them from argv.
int parse_params(int argc, char** argv, SlitParams* params) {
  slitadjust_declare(params);
  if (param_begin(argc, argv, "slitadjust", "1.0") != 0) return 1;
  param_print();
  return 0;
}
