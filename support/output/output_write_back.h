// Starts the write-back of held outputs on a thread of its own, so the run
// goes on reading and computing while the system queues their data for the
// disk (on ext4 that queuing allocates the file's blocks: a good part of the
// cost of writing it). Internal to support/output.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace skyweave {
namespace output_sync {

class WriteBackStarter {
 public:
  WriteBackStarter() = default;
  ~WriteBackStarter() { finish(); }
  WriteBackStarter(const WriteBackStarter&) = delete;
  WriteBackStarter& operator=(const WriteBackStarter&) = delete;

  // start: queues a closed file; without a thread to be had, its
  // write-back is started here and now.
  void start(std::string path);

  // finish: returns once the write-back of every queued file was started.
  void finish();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace output_sync
}  // namespace skyweave
