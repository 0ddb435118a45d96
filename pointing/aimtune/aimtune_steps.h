// Helpers shared by aimtune's steps (not part of the program's interface).
#pragma once

#include <string>

#include "pointing/aimtune/aimtune.h"
#include "pointing/aimtune/aimtune_param_rows.h"

void aimtune_print_usage();

// The first blank-delimited word of a text ("" when it has none).
std::string aimtune_first_word(const char* text);

// Stores `value` into the row's field: text (with "!" for output names),
// integer or real, and sets the row's "given" flag. Returns false,
// printing "<step>: name longer than 255 characters: %s", when a text does
// not fit its slot.
bool aimtune_store_value(const ModuleParam& row, const std::string& value, bool namelist,
                         AimtuneParams* params, AimtuneFiles* files);
