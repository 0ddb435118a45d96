// The library's one state record.
#include "utilities/optrack/optrack_state.h"

namespace {

OptrackState g_state;

}  // namespace

OptrackState& optrack_state() { return g_state; }

void optrack_reset() { g_state = OptrackState(); }
