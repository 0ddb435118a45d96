// The processor time the process has used, as the run logs and the outputs'
// processing-time keywords give it.
#pragma once

#include <ctime>

// module_processor_seconds: processor time used by the process so far [s].
inline double module_processor_seconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}
