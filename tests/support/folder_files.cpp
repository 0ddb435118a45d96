#include "tests/support/folder_files.h"

#include <dirent.h>
#include <sys/stat.h>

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

std::vector<std::string> new_names(const FolderFiles& before, const FolderFiles& after) {
  std::vector<std::string> names;
  for (const auto& entry : after) {
    if (before.count(entry.first) == 0) names.push_back(entry.first);
  }
  return names;
}

}  // namespace skyweave::testing
