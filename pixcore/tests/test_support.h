// Shared helpers of the pixcore tests: a fixture that resets the tool-wide
// statics, writable command lines, captured standard output and regular
// expressions for death tests.
#pragma once

#include <gtest/gtest.h>
#include <regex.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pixcore/list_element.h"
#include "pixcore/object.h"
#include "pixcore/status.h"
#include "support/output/output_file.h"

namespace pixcore_test {

inline char const* kTestLogDescriptor[] = {"Log_Filename", "log", "TSTLOG"};
inline char const* kTestAncillaryDescriptor[] = {"Ancillary_File_Path", "anc", "TSTANC"};

// Resets object::Stat, the shared namelist text and command line and the
// run's recorded inputs before each test, so that in-process tests do not
// see one another's state (a file of an earlier test may even share an
// inode with a later output).
class PixcoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pixcore::Status& s = pixcore::object::Stat;
    s.SetProgramKeywords("TSTPROC", "TESTTOOL", "Library test", "TST", 2.5, kTestLogDescriptor,
                         kTestAncillaryDescriptor);
    s.code = 0;
    s.debug = s.verbose = s.very_verbose = 0;
    pixcore::object::Buffer = nullptr;
    pixcore::object::Argc = 0;
    pixcore::object::Argv = nullptr;
    skyweave::forget_input_files();
  }
  // Qualified: a virtual call would rerun the derived fixture's SetUp.
  void TearDown() override { PixcoreTest::SetUp(); }
};

// A command line whose words are writable, as a process's argv is.
class Argv {
 public:
  explicit Argv(std::vector<std::string> words) : words_(std::move(words)) {
    for (auto& w : words_) ptrs_.push_back(w.data());
    ptrs_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return ptrs_.data(); }
  const std::string& word(size_t i) const { return words_[i]; }

 private:
  std::vector<std::string> words_;
  std::vector<char*> ptrs_;
};

// What `body` prints on standard output.
inline std::string captured_stdout(const std::function<void()>& body) {
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  body();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// `text` as a POSIX extended regular expression that matches it literally.
inline std::string literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string(".[]{}()*+?^$|\\").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// True when the POSIX extended regular expression `pattern` matches a part
// of `text` ("^" and "$" anchor the whole text; "." matches newlines too).
inline bool regex_found(const std::string& text, const std::string& pattern) {
  regex_t re;
  if (regcomp(&re, pattern.c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
    ADD_FAILURE() << "bad pattern " << pattern;
    return false;
  }
  const bool found = regexec(&re, text.c_str(), 0, nullptr, 0) == 0;
  regfree(&re);
  return found;
}

// The names in a folder, hidden ones (an output's temporaries) included.
inline std::set<std::string> files_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// What a FILE* stream receives from `body`, through an in-memory stream.
inline std::string stream_text(const std::function<void(FILE*)>& body) {
  char* data = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  body(f);
  std::fclose(f);
  std::string text(data, size);
  free(data);
  return text;
}

}  // namespace pixcore_test
