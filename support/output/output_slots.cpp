#include "support/output/output_slots.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace skyweave {
namespace output_slots {
namespace {

// A signal handler walks this table, so every slot holds its own heap copy
// of the path and is cleared before that copy is freed. The table grows by
// chunks that are linked in only once built and never freed during the run,
// so the handler can walk it at any moment without a lock or an allocation.
constexpr int kChunkSlots = 512;
struct Chunk {
  std::atomic<char*> live[kChunkSlots] = {};
  std::atomic<Chunk*> next{nullptr};
};
Chunk g_first;

// The chunk after `chunk`, appended when there is none (nullptr when out of
// memory).
Chunk* next_or_new(Chunk* chunk) {
  Chunk* next = chunk->next.load(std::memory_order_acquire);
  if (next != nullptr) return next;
  Chunk* fresh = new (std::nothrow) Chunk;
  if (fresh == nullptr) return nullptr;
  if (!chunk->next.compare_exchange_strong(next, fresh, std::memory_order_acq_rel)) {
    delete fresh;  // another caller appended one first
    return next;
  }
  return fresh;
}

template <typename Visit>
void for_each_slot(Visit visit) {
  for (Chunk* c = &g_first; c != nullptr; c = c->next.load(std::memory_order_acquire)) {
    for (auto& slot : c->live) visit(slot);
  }
}

}  // namespace

int claim(const std::string& path) {
  char* copy = strdup(path.c_str());
  if (copy == nullptr) return -1;
  int base = 0;
  for (Chunk* c = &g_first; c != nullptr; c = next_or_new(c), base += kChunkSlots) {
    for (int i = 0; i < kChunkSlots; ++i) {
      char* expected = nullptr;
      if (c->live[i].compare_exchange_strong(expected, copy)) return base + i;
    }
  }
  std::free(copy);
  return -1;
}

void release(int slot) {
  if (slot < 0) return;
  Chunk* c = &g_first;
  for (int k = slot / kChunkSlots; k > 0 && c != nullptr; --k) c = c->next.load();
  if (c != nullptr) std::free(c->live[slot % kChunkSlots].exchange(nullptr));
}

void unlink_all() {
  for_each_slot([](std::atomic<char*>& slot) {
    char* path = slot.load();
    if (path != nullptr) unlink(path);
  });
}

void discard_all() {
  for_each_slot([](std::atomic<char*>& slot) {
    char* path = slot.exchange(nullptr);
    if (path != nullptr) {
      unlink(path);
      std::free(path);
    }
  });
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
