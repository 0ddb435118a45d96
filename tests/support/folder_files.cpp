/*
 * Takes snapshots of a folder as a map from file name to bytes and turns differences between two
 * snapshots into GoogleTest failures. The checks work on the maps alone, so a test takes one
 * snapshot before the run and one after it. Run times can be blanked in a snapshot first, card by
 * card, when two runs are to be compared. The check of an in-place update puts the old bytes back
 * for the updated names and leaves the rest to the plain comparison.
 */
#include "tests/support/folder_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <stdexcept>

#include <gtest/gtest.h>

#include "synth/text_files.h"

namespace skyweave::testing {

FolderFiles folder_files(const std::string& dir) {
  FolderFiles files;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) throw std::runtime_error("cannot list " + dir);
  for (dirent* e = readdir(d); e != nullptr; e = readdir(d)) {
    const std::string name = e->d_name;
    struct stat st {};
    // stat follows links, so a link to a folder is skipped like a folder, and so is a link whose
    // target is gone.
    if (name == "." || name == ".." || stat((dir + "/" + name).c_str(), &st) != 0 ||
        S_ISDIR(st.st_mode)) {
      continue;
    }
    files[name] = synth::read_text_file(dir + "/" + name);
  }
  closedir(d);
  return files;
}

void expect_folder_kept(const FolderFiles& before, FolderFiles after,
                        const std::vector<std::string>& finished) {
  for (const std::string& name : finished) {
    EXPECT_EQ(after.count(name), 1u) << name << " was finished and should be there";
    // Taken out of the copy so that the loop below does not report a finished output as left
    // behind or changed.
    after.erase(name);
  }
  for (const auto& [name, bytes] : after) {
    const auto was = before.find(name);
    if (was == before.end()) {
      ADD_FAILURE() << "the run left " << name;
    } else if (was->second != bytes) {
      ADD_FAILURE() << "the run changed " << name;
    }
  }
  for (const auto& entry : before) {
    if (after.count(entry.first) == 0) ADD_FAILURE() << "the run removed " << entry.first;
  }
}

namespace {

constexpr std::size_t kCard = 80;

// A time stamp "Sun Dec 27 10:15:12 2026" at `at`: U upper-case, l
// lower-case, d digit, _ blank or digit; other characters stand for
// themselves.
bool stamp_at(const std::string& text, std::size_t at) {
  // The blank-or-digit place takes both "Dec  7" and "Dec 27", since the day is padded with a
  // blank.
  static const std::string form = "Ull Ull _d dd:dd:dd dddd";
  if (at + form.size() > text.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[at + i]);
    const char f = form[i];
    const bool fits = f == 'U'   ? std::isupper(c) != 0
                      : f == 'l' ? std::islower(c) != 0
                      : f == 'd' ? std::isdigit(c) != 0
                      : f == '_' ? (c == ' ' || std::isdigit(c) != 0)
                                 : c == static_cast<unsigned char>(f);
    if (!fits) return false;
  }
  return true;
}

bool holds_run_time(const std::string& card) {
  if (card.compare(0, 4, "DATE") == 0) return true;
  for (std::size_t at = 0; at < card.size(); ++at) {
    // A stamp may start at any column; stamp_at turns down starts too close to the card's end.
    if (stamp_at(card, at)) return true;
  }
  return false;
}

void blank_run_times(std::string* fits) {
  for (std::size_t at = 0; at + kCard <= fits->size(); at += kCard) {
    const std::string card = fits->substr(at, kCard);
    if (card.compare(0, 8, "END     ") == 0) return;
    // The card becomes 80 blanks instead of being cut out, so the following cards and the data
    // keep their offsets.
    if (holds_run_time(card)) fits->replace(at, kCard, kCard, ' ');
  }
}

}  // namespace

FolderFiles without_run_times(FolderFiles files) {
  for (auto& [name, bytes] : files) {
    if (bytes.compare(0, 9, "SIMPLE  =") == 0) blank_run_times(&bytes);
  }
  return files;
}

std::vector<std::string> new_names(const FolderFiles& before, const FolderFiles& after) {
  std::vector<std::string> names;
  for (const auto& entry : after) {
    if (before.count(entry.first) == 0) names.push_back(entry.first);
  }
  return names;
}

bool expect_all_old_or_all_new(const FolderFiles& before, const FolderFiles& after,
                               const std::vector<std::string>& updated) {
  std::size_t changed = 0;
  FolderFiles kept = after;
  for (const std::string& name : updated) {
    const auto was = before.find(name), is = after.find(name);
    if (was == before.end() || is == after.end()) {
      ADD_FAILURE() << name << " is missing";
      continue;
    }
    if (was->second != is->second) ++changed;
    // With the old bytes put back, expect_folder_kept sees no change in the updated files and
    // judges only the others.
    kept[name] = was->second;
  }
  // With three files, 0 or 3 changed passes, while 1 or 2 means the update stopped halfway.
  EXPECT_TRUE(changed == 0 || changed == updated.size())
      << changed << " of " << updated.size() << " files updated";
  expect_folder_kept(before, kept);
  // The test against zero makes an empty list give false, though 0 equals its size.
  return changed != 0 && changed == updated.size();
}

}  // namespace skyweave::testing
