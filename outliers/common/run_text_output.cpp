/*
 * Opens a text output early and writes its buffered text in one go at the end; publish needs a
 * reserve that succeeded.
 */
#include "outliers/common/run_text_output.h"

#include <cstdio>

bool run_text_reserve(RunTextOutput* t, const std::string& path, const char* what) {
  // Only the pointer is kept, so the label must last until publish.
  t->what = what;
  std::string error;
  if (!path.empty() && t->stream.open(path, &error)) return true;
  std::printf("Error in opening Output %s File %s\n", what, path.c_str());
  if (!error.empty()) std::printf("%s\n", error.c_str());
  return false;
}

bool run_text_publish(RunTextOutput* t) {
  std::fwrite(t->text.data(), 1, t->text.size(), t->stream.get());
  std::string error;
  if (t->stream.commit(&error)) return true;
  std::printf("Error in writing Output %s File %s\n", t->what, error.c_str());
  return false;
}
