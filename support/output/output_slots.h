// The table of live temporaries shared by the output-file writer's parts:
// what a signal handler or the exit handler removes. Internal to
// support/output.
#pragma once

#include <signal.h>

#include <string>

namespace skyweave {
namespace output_slots {

// claim: records `path` as a live temporary; the table grows with the
// temporaries held. Result: its slot, or -1 when out of memory (the
// temporary is then not removed by a signal).
int claim(const std::string& path);

// release: forgets the slot's temporary (the file is not touched); -1 is
// ignored.
void release(int slot);

// unlink_all: removes every live temporary's file (async-signal-safe; the
// slots stay claimed).
void unlink_all();

// discard_all: removes every live temporary's file and frees its slot.
void discard_all();

// Holds back SIGINT, SIGTERM and SIGHUP for its scope, for steps that a
// signal must not split: a temporary created but not yet in the table, or
// a sequence of renames that is published whole. A signal that arrives
// meanwhile is delivered when the old mask is restored.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace output_slots
}  // namespace skyweave
