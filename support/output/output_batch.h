// A run's outputs made durable together. Flushing each output to disk and
// then its folder before its rename costs two waits on the disk per file;
// a batch instead takes each complete output under its temporary name,
// starts its write-back and goes on, and publishes the outputs it holds
// together: every one flushed to disk (a few side by side), then each
// renamed over its target, then each folder flushed once. An output is
// still complete or absent under its name (none is renamed before its data
// is on disk), older files survive a failed run, and a run that ends after
// publish has its outputs on disk.
//
//   skyweave::OutputBatch batch;
//   for each output: out.create(...); write; out.commit(&error, &batch)
//   batch.publish(&error)      // also after a failure: publishes what it holds
//
// Until published, a held output is only under its temporary name, and a
// signal, the exit handler or the batch's destruction removes it.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/output/output_write_back.h"

namespace skyweave {

class OutputFile;

class OutputBatch {
 public:
  // A batch publishes itself when it holds this many outputs, so a long
  // run keeps few temporaries.
  static constexpr std::size_t kMaxHeld = 128;

  OutputBatch() = default;
  ~OutputBatch() { discard(); }
  OutputBatch(const OutputBatch&) = delete;
  OutputBatch& operator=(const OutputBatch&) = delete;

  // publish: flushes every held output to disk, renames each over its
  // target in the order they were committed and flushes their folders.
  // An output that cannot be flushed or renamed is removed and its target
  // left as it was; the others are still published. The batch is empty
  // afterwards.
  //   Returned: error  "<target>: <reason>" of the first failure (may be null)
  //   Result:   true when every held output is now under its name
  bool publish(std::string* error = nullptr);

  // discard: removes every held output; no target is touched.
  void discard();

  std::size_t held() const { return held_.size(); }

  // holds: true when a held output will replace the existing file `path`
  // (by device and inode), so a run that reads it again publishes first.
  bool holds(const std::string& path) const;

 private:
  friend class OutputFile;
  // hold: takes a closed, complete temporary from OutputFile::commit; the
  // batch publishes itself when full (its result is then publish's).
  bool hold(std::string target, std::string temp, int slot, std::string* error);

  struct Held {
    std::string target;
    std::string temp;
    int slot;
    int replaced;  // the file under the target's name while publishing, or -1
    int failure;   // errno of a failed flush or rename, 0 when none
  };
  std::vector<Held> held_;
  // The files the held outputs replace, by device and inode.
  std::set<std::pair<unsigned long long, unsigned long long>> replacing_;
  output_sync::WriteBackStarter write_back_;
};

}  // namespace skyweave
