// aimtune's parameters as rows: namelist key, option, field, default,
// range with its out-of-range message, and echo label. The namelist
// reading, the options, the range checks and the echo all come from here.
#pragma once

#include <string>

#include "pointing/aimtune/aimtune.h"

enum class AimtuneRange {
  kNone,
  kClosed,   // low <= value <= high
  kAtLeast,  // value >= low
  kAbove,    // value > low
};

struct AimtuneParamRow {
  const char* key;     // namelist key
  const char* option;  // option word; "-f1" is matched on three characters, "-m" on two
  double AimtuneParams::*real = nullptr;
  int AimtuneParams::*integer = nullptr;
  std::string AimtuneFiles::*text = nullptr;
  double initial = 0.0;
  bool output_name = false;  // text kept with a leading "!"
  AimtuneRange range = AimtuneRange::kNone;
  double low = 0.0, high = 0.0;
  const char* out_of_range = nullptr;
  const char* label = nullptr;   // echo "%s = "
  const char* label2 = nullptr;  // echo "%s %s = " when set
  bool absolute_only = false;    // checked only in absolute mode
};

// The rows; the number rows in the order of the range checks.
const AimtuneParamRow* aimtune_param_rows(std::size_t* count);

// The row whose option the argument selects, or null.
const AimtuneParamRow* aimtune_option_row(const char* argument);
