#include "support/output/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "support/output/output_batch.h"
#include "support/output/output_slots.h"
#include "support/output/output_sync.h"

namespace skyweave {
namespace {

// Characters of the target's base name kept in the temporary's name.
constexpr std::size_t kTempBaseMax = 200;

void on_signal(int sig) {
  output_slots::unlink_all();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void ensure_atexit() {
  static const bool registered = [] { return std::atexit(discard_all_outputs) == 0; }();
  (void)registered;
}

mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string base_of(const std::string& target) {
  std::size_t slash = target.rfind('/');
  return slash == std::string::npos ? target : target.substr(slash + 1);
}

void set_error(std::string* error, const std::string& what) {
  if (error != nullptr) *error = what + ": " + std::strerror(errno);
}

struct FileId {
  dev_t dev;
  ino_t ino;
  struct timespec changed;
};
// Recorded inputs by device and inode; a run may read thousands of files.
std::map<std::pair<dev_t, ino_t>, struct timespec> g_inputs;

bool file_id(const std::string& path, FileId* id) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  *id = FileId{st.st_dev, st.st_ino, st.st_ctim};
  return true;
}

bool same_change_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The outputs of this run: by name (the real path of the folder and the
// base name, so "./a" and "dir/../a" are one) while a name may not exist
// yet, and by device and inode once it does, so a link to one is found.
// (With the change time, as for inputs, so a file that reuses the inode of
// a removed one is not taken for it.)
std::set<std::string> g_output_names;
std::map<std::pair<dev_t, ino_t>, struct timespec> g_output_files;

std::string output_name_key(const std::string& target) {
  char* real = realpath(output_sync::folder_of(target).c_str(), nullptr);
  std::string key = real != nullptr ? real : output_sync::folder_of(target);
  std::free(real);
  return key + "/" + base_of(target);
}

void record_output_file(const std::string& target) {
  FileId id{};
  if (file_id(target, &id)) g_output_files[{id.dev, id.ino}] = id.changed;
}

bool is_output_of_run(const std::string& target) {
  if (g_output_names.count(output_name_key(target)) != 0) return true;
  FileId id{};
  if (!file_id(target, &id)) return false;
  const auto out = g_output_files.find({id.dev, id.ino});
  return out != g_output_files.end() && same_change_time(out->second, id.changed);
}

}  // namespace

OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      slot_(std::exchange(other.slot_, -1)),
      update_(std::exchange(other.update_, false)) {
  other.temp_.clear();
  other.target_.clear();
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    discard();
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    slot_ = std::exchange(other.slot_, -1);
    update_ = std::exchange(other.update_, false);
    other.temp_.clear();
    other.target_.clear();
  }
  return *this;
}

bool OutputFile::begin(const std::string& target, std::string* error) {
  discard();
  if (is_recorded_input(target)) {
    if (error != nullptr) *error = target + ": names an input of this run";
    return false;
  }
  return reserve(target, false, error);
}

bool OutputFile::begin_update(const std::string& target, std::string* error) {
  discard();
  return reserve(target, true, error);
}

bool OutputFile::reserve(const std::string& target, bool update, std::string* error) {
  if (is_output_of_run(target)) {
    if (error != nullptr) *error = target + ": names another output of this run";
    errno = EEXIST;
    return false;
  }
  struct stat st {};
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    set_error(error, target);
    return false;
  }
  // The temporary's name must fit a folder entry (255 bytes) whenever the
  // target's does, so a long base name is shortened in it.
  const std::string base = base_of(target).substr(0, kTempBaseMax);
  std::string pattern = output_sync::folder_of(target) + "/." + base + ".tmpXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // The temporary is in the table before a signal can end the run.
  const output_slots::InterruptsHeld held_back;
  int fd = mkstemp(name.data());
  if (fd < 0) {
    set_error(error, target);
    return false;
  }
  fchmod(fd, update && exists ? (st.st_mode & 07777) : new_file_mode());
  close(fd);
  ensure_atexit();
  target_ = target;
  temp_ = name.data();
  slot_ = output_slots::claim(temp_);
  update_ = update;
  g_output_names.insert(output_name_key(target));
  return true;
}

bool OutputFile::commit(std::string* error, OutputBatch* batch) {
  if (!active()) {
    errno = ENOENT;
    set_error(error, target_.empty() ? std::string("output") : target_);
    return false;
  }
  if (batch != nullptr) {
    std::string temp = std::exchange(temp_, std::string());
    return batch->hold(target_, std::move(temp), std::exchange(slot_, -1),
                       std::exchange(update_, false), error);
  }
  // An in-place update is on disk, with its folder entry, before it
  // replaces the input, and the rename is on disk after; any other output
  // is only renamed.
  const std::string folder = output_sync::folder_of(target_);
  bool renamed = !update_ || output_sync::sync_file(temp_);
  if (renamed && update_) output_sync::sync_folder(folder);
  renamed = renamed && output_sync::put_in_place(temp_, target_);
  if (!renamed) {
    set_error(error, target_);
    discard();
    return false;
  }
  if (update_) output_sync::sync_folder(folder);
  record_output_file(target_);
  output_slots::release(std::exchange(slot_, -1));
  temp_.clear();
  update_ = false;
  return true;
}

void OutputFile::discard() {
  if (temp_.empty()) return;
  // Removed before its slot is released, so a signal between the two
  // still finds it.
  unlink(temp_.c_str());
  output_slots::release(std::exchange(slot_, -1));
  forget_output_name(target_);
  temp_.clear();
  update_ = false;
}

void install_output_cleanup() {
  static const bool installed = [] {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction action {};
      action.sa_handler = on_signal;
      sigemptyset(&action.sa_mask);
      sigaction(sig, &action, nullptr);
    }
    // Past a file-size limit a write then fails with EFBIG, which the
    // writer reports and cleans up after, instead of the process dying.
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)installed;
}

void discard_all_outputs() { output_slots::discard_all(); }

bool same_file(const std::string& a, const std::string& b) {
  FileId ia{}, ib{};
  return file_id(a, &ia) && file_id(b, &ib) && ia.dev == ib.dev && ia.ino == ib.ino;
}

bool distinct_output_names(const std::vector<std::string>& names, std::string* error) {
  std::set<std::string> keys;
  std::set<std::pair<dev_t, ino_t>> files;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    FileId id{};
    const bool repeated = !keys.insert(output_name_key(name)).second ||
                          (file_id(name, &id) && !files.insert({id.dev, id.ino}).second);
    if (repeated) {
      if (error != nullptr) *error = name + ": names another output of this run";
      return false;
    }
  }
  return true;
}

void record_input_file(const std::string& path) {
  FileId id{};
  if (file_id(path, &id)) g_inputs[{id.dev, id.ino}] = id.changed;
}

bool is_recorded_input(const std::string& path) {
  FileId id{};
  if (!file_id(path, &id)) return false;
  const auto in = g_inputs.find({id.dev, id.ino});
  return in != g_inputs.end() && same_change_time(in->second, id.changed);
}

void forget_input_files() { g_inputs.clear(); }

void forget_output_name(const std::string& target) {
  g_output_names.erase(output_name_key(target));
}

void forget_output_files() {
  g_output_names.clear();
  g_output_files.clear();
}

}  // namespace skyweave
