#include "support/output/output_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "support/output/output_slots.h"
#include "support/output/output_sync.h"

namespace skyweave {
namespace {

// Threads that wait on the disk side by side in publish: concurrent
// flushes are merged by the system, and the freeing of replaced files
// overlaps.
constexpr std::size_t kWaiters = 4;

// Runs step(0) .. step(count - 1), spread over up to kWaiters threads.
void run_side_by_side(std::size_t count, const std::function<void(std::size_t)>& step) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) step(i);
  };
  std::vector<std::thread> threads;
  try {
    for (std::size_t k = 1; k < std::min(count, kWaiters); ++k) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one do it all.
  }
  work();
  for (std::thread& t : threads) t.join();
}

bool file_key(const std::string& path, std::pair<unsigned long long, unsigned long long>* key) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  *key = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  return true;
}

}  // namespace

bool OutputBatch::holds(const std::string& path) const {
  std::pair<unsigned long long, unsigned long long> key;
  return !replacing_.empty() && file_key(path, &key) && replacing_.count(key) != 0;
}

bool OutputBatch::hold(std::string target, std::string temp, int slot, std::string* error) {
  std::pair<unsigned long long, unsigned long long> key;
  if (file_key(target, &key)) replacing_.insert(key);
  write_back_.start(temp);
  held_.push_back(Held{std::move(target), std::move(temp), slot, -1, 0});
  return held_.size() < kMaxHeld || publish(error);
}

bool OutputBatch::publish(std::string* error) {
  // Write-back of each file was started when it was held; the flushes
  // wait for it.
  write_back_.finish();
  run_side_by_side(held_.size(), [this](std::size_t i) {
    Held& h = held_[i];
    h.failure = output_sync::sync_file(h.temp) ? 0 : errno;
    // The file a rename replaces is held (by a path descriptor: no read
    // access needed, nothing opened on a device or pipe), so that freeing
    // its blocks happens after the renames, side by side, instead of in
    // each rename.
    if (h.failure == 0) h.replaced = open(h.target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  });
  std::set<std::string> folders;
  for (Held& h : held_) {
    if (h.failure == 0 && std::rename(h.temp.c_str(), h.target.c_str()) != 0) h.failure = errno;
    if (h.failure == 0) {
      folders.insert(output_sync::folder_of(h.target));
    } else {
      unlink(h.temp.c_str());
    }
    // Released after the rename or removal, so a signal before it still
    // removes a temporary that is left.
    output_slots::release(std::exchange(h.slot, -1));
  }
  for (const std::string& folder : folders) output_sync::sync_folder(folder);
  run_side_by_side(held_.size(), [this](std::size_t i) {
    if (held_[i].replaced >= 0) close(held_[i].replaced);
  });
  bool ok = true;
  for (const Held& h : held_) {
    if (h.failure == 0) continue;
    if (ok && error != nullptr) *error = h.target + ": " + std::strerror(h.failure);
    ok = false;
  }
  held_.clear();
  replacing_.clear();
  return ok;
}

void OutputBatch::discard() {
  write_back_.finish();
  for (Held& h : held_) {
    unlink(h.temp.c_str());
    output_slots::release(std::exchange(h.slot, -1));
  }
  held_.clear();
  replacing_.clear();
}

}  // namespace skyweave
