/*
 * Collects finished temporaries and later renames them over their targets in one pass. An output
 * enters through hold and leaves through publish or discard, both of which empty the list, the set
 * of replaced files and the update flag together. Updates are flushed first, while failure can
 * still abandon the whole batch; once renaming starts, a failure is noted per output and the rest
 * continue.
 */
#include "support/output/output_batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "support/output/output_file.h"
#include "support/output/output_slots.h"
#include "support/output/output_sync.h"

namespace skyweave {
namespace {

bool file_key(const std::string& path, std::pair<unsigned long long, unsigned long long>* key) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  *key = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  return true;
}

}  // namespace

bool OutputBatch::holds(const std::string& path) const {
  std::pair<unsigned long long, unsigned long long> key;
  // Comparing device and inode also finds a target reached through a link or another spelling of
  // its path.
  return !replacing_.empty() && file_key(path, &key) && replacing_.count(key) != 0;
}

bool OutputBatch::hold(std::string target, std::string temp, int slot, bool update,
                       std::string* error) {
  std::pair<unsigned long long, unsigned long long> key;
  // A target that does not exist yet has no inode and replaces nothing, so it is not recorded.
  if (file_key(target, &key)) replacing_.insert(key);
  held_.push_back(Held{std::move(target), std::move(temp), slot, update, 0});
  has_update_ = has_update_ || update;
  // The 127th plain output just waits; the 128th publishes the batch. Once an update is held, the
  // count no longer matters.
  return held_.size() < kMaxHeld || has_update_ || publish(error);
}

// Every in-place update and its folder entry is on disk before the first
// input is replaced, so a crash during the renames loses no input. Result:
// false (error set) when one cannot be flushed.
bool OutputBatch::flush_updates(std::string* error) {
  // A set, so a folder shared by many updates is synced once.
  std::set<std::string> update_folders;
  for (Held& h : held_) {
    if (!h.update) continue;
    if (!output_sync::sync_file(h.temp)) {
      if (error != nullptr) *error = h.target + ": " + std::strerror(errno);
      return false;
    }
    update_folders.insert(output_sync::folder_of(h.target));
  }
  for (const std::string& folder : update_folders) output_sync::sync_folder(folder);
  return true;
}

void OutputBatch::rename_all() {
  // Lives to the end of the function, so the folder syncs below are covered as well as the
  // renames.
  const output_slots::InterruptsHeld held_back;
  for (Held& h : held_) {
    if (!output_sync::put_in_place(h.temp, h.target)) {
      // Saved before unlink can overwrite errno.
      h.failure = errno;
      unlink(h.temp.c_str());
    }
    // Released after the rename or removal, so a signal before it still
    // removes a temporary that is left.
    output_slots::release(std::exchange(h.slot, -1));
  }
  std::set<std::string> update_folders;
  for (const Held& h : held_) {
    if (h.update) update_folders.insert(output_sync::folder_of(h.target));
  }
  for (const std::string& folder : update_folders) output_sync::sync_folder(folder);
}

bool OutputBatch::publish(std::string* error) {
  if (!flush_updates(error)) {
    discard();
    return false;
  }
  rename_all();
  bool ok = true;
  for (const Held& h : held_) {
    if (h.failure == 0) continue;
    // Later failures still make the result false but do not replace the first message.
    if (ok && error != nullptr) *error = h.target + ": " + std::strerror(h.failure);
    ok = false;
  }
  held_.clear();
  replacing_.clear();
  has_update_ = false;
  return ok;
}

void OutputBatch::discard() {
  for (Held& h : held_) {
    unlink(h.temp.c_str());
    output_slots::release(std::exchange(h.slot, -1));
    // Frees the name, so the same run may begin this output again.
    forget_output_name(h.target);
  }
  held_.clear();
  replacing_.clear();
  has_update_ = false;
}

}  // namespace skyweave
