/*
 * A worker thread, created by the first start, takes paths from a mutex-guarded queue and calls
 * start_write_back on each in queue order; finish lets it drain the queue, then joins it.
 */
#include "support/output/output_write_back.h"

#include <system_error>
#include <utility>

#include "support/output/output_sync.h"

namespace skyweave {
namespace output_sync {

void WriteBackStarter::start(std::string path) {
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread(&WriteBackStarter::run, this);
    } catch (const std::system_error&) {
      start_write_back(path);
      return;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(path));
  }
  wake_.notify_one();
}

void WriteBackStarter::finish() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  // Reset once the thread is gone; otherwise a worker created by a later start could end as soon
  // as it found the queue empty.
  stopping_ = false;
}

void WriteBackStarter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left
    const std::string path = std::move(queue_.front());
    queue_.pop_front();
    // Unlocked during the call, so start can queue more paths meanwhile.
    lock.unlock();
    start_write_back(path);
    lock.lock();
  }
}

}  // namespace output_sync
}  // namespace skyweave
