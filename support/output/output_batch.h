// A run's outputs published together. Each complete output waits under its
// temporary name; publish puts them all under their names at once, in the
// order they were committed, so the run's outputs appear together or, when
// the run ends before publish, not at all (older files of their names stay
// as they were). Outputs that replace inputs of the run (begin_update) are
// all flushed to disk, and their folders, before the first rename, and
// their folders again after the last; the others are only renamed (see
// output_file.h for why).
//
//   skyweave::OutputBatch batch;
//   for each output: out.create(...); write; out.commit(&error, &batch)
//   batch.publish(&error)      // also after a failure: publishes what it holds
//
// Until published, a held output is only under its temporary name, and a
// signal, the exit handler or the batch's destruction removes it.
//
// A batch that holds an in-place update (begin_update) is all or nothing:
// it never publishes itself early, publish renames none of its outputs when
// any update cannot be flushed, and SIGINT, SIGTERM and SIGHUP are held back
// during the renames, so an interrupt leaves every input old or every input
// new (a held-back signal then ends the run after the last rename).
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace skyweave {

class OutputFile;

class OutputBatch {
 public:
  // A batch without in-place updates publishes itself when it holds this
  // many outputs, so a long run keeps few temporaries.
  static constexpr std::size_t kMaxHeld = 128;

  OutputBatch() = default;
  ~OutputBatch() { discard(); }
  OutputBatch(const OutputBatch&) = delete;
  OutputBatch& operator=(const OutputBatch&) = delete;

  // publish: flushes the held in-place updates and their folders, renames
  // each held output over its target in the order they were committed and
  // flushes the updates' folders again. When an update cannot be flushed,
  // every held output is removed and no target touched; an output whose
  // rename fails is removed and its target left as it was, the others are
  // still published. The batch is empty afterwards.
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
  // hold: takes a closed, complete temporary from OutputFile::commit
  // (`update`: it replaces an input of the run); the batch publishes itself
  // when full (its result is then publish's).
  bool hold(std::string target, std::string temp, int slot, bool update, std::string* error);

  struct Held {
    std::string target;
    std::string temp;
    int slot;
    bool update;  // flushed before the renames
    int failure;  // errno of a failed flush or rename, 0 when none
  };
  bool flush_updates(std::string* error);
  void rename_all();

  std::vector<Held> held_;
  bool has_update_ = false;
  // The files the held outputs replace, by device and inode.
  std::set<std::pair<unsigned long long, unsigned long long>> replacing_;
};

}  // namespace skyweave
