// noisegauge's parameters as rows of the module kit: namelist key, option
// word and the field each writes. noisegauge reads its namelist and options
// with readers of its own (an option is told by its second letter, and by
// the rest of the word within a family), and both store values through
// these rows. The four gains, an array, are read by hand.
#pragma once

#include <string>

#include "background/noisegauge/noisegauge.h"
#include "support/module/module_params.h"

ModuleParams noisegauge_param_rows();

// The records of `run` that the rows write into.
ModuleRecords noisegauge_records(NoisegaugeRun& run);

// The row of a namelist key (compared exactly), or null.
const ModuleParam* noisegauge_key_row(const std::string& key);

// The row an option word selects, or null.
const ModuleParam* noisegauge_option_row(const std::string& word);

// Stores `value` into the row's field: a text whole (an output name after
// "!"), an int like atoi, a float or double like atof; sets the row's
// "given" flag.
void noisegauge_store(const ModuleParam& row, const std::string& value, NoisegaugeRun& run);
