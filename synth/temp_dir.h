// A fresh temporary folder per test, removed when the test ends.
#pragma once

#include <string>

namespace skyweave::synth {

class TempDir {
 public:
  // Creates $TMPDIR/skyweave-XXXXXX. Set SKYWEAVE_KEEP_TMP=1 to keep it
  // after the test for inspection.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace skyweave::synth
