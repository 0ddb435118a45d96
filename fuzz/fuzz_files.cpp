/*
 * Turns input bytes into a file on disk: write_scratch takes its path from scratch_path, which
 * asks folder() for the directory, and reports failures through require.
 */
#include "fuzz/fuzz_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace skyweave::fuzz {

namespace {

// Removes the scratch folder when the process ends normally.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "skyweave-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path = pattern;
  }
  // Does not run after std::abort, so a broken invariant leaves the folder behind.
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::string& folder() {
  static const ScratchFolder scratch;
  return scratch.path;
}

}  // namespace

std::string scratch_path(const char* name) { return folder() + "/" + name; }

std::string write_scratch(const char* name, const std::uint8_t* data, std::size_t size) {
  const std::string path = scratch_path(name);
  // Mode "wb" truncates, so a shorter input keeps no bytes of a longer one before it.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  require(f != nullptr, "cannot create a scratch file");
  require(size == 0 || std::fwrite(data, 1, size, f) == size, "cannot write a scratch file");
  std::fclose(f);
  return path;
}

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

}  // namespace skyweave::fuzz
