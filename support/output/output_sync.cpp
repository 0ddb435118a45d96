#include "support/output/output_sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace skyweave {
namespace output_sync {

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool put_in_place(const std::string& temp, const std::string& target) {
  struct stat st {};
  // Only a regular file is exchanged: anything else (a folder that took the
  // name meanwhile, a link) is left to rename, which refuses or replaces it
  // as it always does.
  if (lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    unlink(temp.c_str());  // the replaced file, now under the temporary's name
    return true;
  }
  // No such file yet, or a file system without the exchange.
  return std::rename(temp.c_str(), target.c_str()) == 0;
}

bool sync_file(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool ok = fdatasync(fd) == 0;
  return close(fd) == 0 && ok;
}

void sync_folder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace output_sync
}  // namespace skyweave
