#include "support/output/output_slots.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace skyweave {
namespace output_slots {
namespace {

// A signal handler walks this table, so every slot holds its own heap copy
// of the path and is cleared before that copy is freed.
constexpr int kSlots = 512;
std::atomic<char*> g_live[kSlots];

}  // namespace

int claim(const std::string& path) {
  char* copy = strdup(path.c_str());
  if (copy == nullptr) return -1;
  for (int i = 0; i < kSlots; ++i) {
    char* expected = nullptr;
    if (g_live[i].compare_exchange_strong(expected, copy)) return i;
  }
  std::free(copy);
  return -1;
}

void release(int slot) {
  if (slot >= 0) std::free(g_live[slot].exchange(nullptr));
}

void unlink_all() {
  for (auto& slot : g_live) {
    char* path = slot.load();
    if (path != nullptr) unlink(path);
  }
}

void discard_all() {
  for (auto& slot : g_live) {
    char* path = slot.exchange(nullptr);
    if (path != nullptr) {
      unlink(path);
      std::free(path);
    }
  }
}

InterruptsHeld::InterruptsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, &old_);
}

InterruptsHeld::~InterruptsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace output_slots
}  // namespace skyweave
