// The table of live temporaries shared by the output-file writer's parts:
// what a signal handler or the exit handler removes. Internal to
// support/output.
#pragma once

#include <string>

namespace skyweave {
namespace output_slots {

// claim: records `path` as a live temporary. Result: its slot, or -1 when
// the table is full or out of memory (the temporary is then not removed
// by a signal).
int claim(const std::string& path);

// release: forgets the slot's temporary (the file is not touched); -1 is
// ignored.
void release(int slot);

// unlink_all: removes every live temporary's file (async-signal-safe; the
// slots stay claimed).
void unlink_all();

// discard_all: removes every live temporary's file and frees its slot.
void discard_all();

}  // namespace output_slots
}  // namespace skyweave
