// The usage lines of the point-source support tools: each parameter's
// option and namelist key put into one of the usage texts' formats.
#pragma once

#include <cstdio>

namespace pointsource {

inline const char* usage_option(char const** descriptor) { return descriptor[1]; }
inline const char* usage_key(char const** descriptor) { return descriptor[0]; }

// Prints `form` (two %s: option, key) for the descriptor's parameter.
inline void usage_line(const char* form, char const** descriptor) {
  std::printf(form, usage_option(descriptor), usage_key(descriptor));
}

}  // namespace pointsource
