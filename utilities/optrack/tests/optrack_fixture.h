// Shared by the optrack tests: a fresh library state per test, argument
// vectors built from strings, and the captured standard output of a call.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utilities/optrack/optrack.h"
#include "utilities/optrack/optrack_state.h"

class OptrackTest : public ::testing::Test {
 protected:
  void SetUp() override { optrack_reset(); }
  void TearDown() override { optrack_reset(); }
};

// argv of a command line: "prog" then `args`; the strings stay owned here.
class Argv {
 public:
  explicit Argv(std::vector<std::string> args) : words_(std::move(args)) {
    words_.insert(words_.begin(), "prog");
    for (std::string& w : words_) pointers_.push_back(w.data());
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// Runs `call` with standard output captured; returns what it printed.
template <class Call>
std::string printed(Call call) {
  ::testing::internal::CaptureStdout();
  call();
  return ::testing::internal::GetCapturedStdout();
}
