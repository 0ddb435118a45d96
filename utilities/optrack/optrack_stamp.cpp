// Time stamps of the begin and end lines and the revision-keyword frame of
// version texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "utilities/optrack/optrack.h"

namespace {

// Each stamp function returns its own buffer, which its next call overwrites; a caller that keeps
// a stamp must copy it.
char g_stamp1[80];
char g_stamp0[32];

}  // namespace

const char* timeStamp1() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // In std::tm the year counts from 1900 and the month from 0.
  std::snprintf(g_stamp1, sizeof g_stamp1, "%4d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return g_stamp1;
}

const char* timeStamp0() {
  std::time_t now = std::time(nullptr);
  char text[32];
  if (ctime_r(&now, text) == nullptr) text[0] = '\0';
  // Without a newline strcspn gives the text's length, so the empty text left by a failed ctime_r
  // passes through unchanged.
  text[std::strcspn(text, "\n")] = '\0';
  std::snprintf(g_stamp0, sizeof g_stamp0, "%s", text);
  return g_stamp0;
}

void timeStampBegin(const char* program, const char* version) {
  std::printf("%s BEGIN %s v%s\n", timeStamp1(), program, version);
}

void timeStampEnd(int status, const char* program) {
  std::printf("%s END   %s status=%d\n", timeStamp1(), program, status);
}

void timeStampExit(int status, const char* program) {
  timeStampEnd(status, program);
  std::exit(status);
}

std::string removeCvs(const char* text) {
  const std::size_t n = std::strlen(text);
  // An unexpanded "$Revision$" is too short to hold the frame.
  if (std::strncmp(text, "$Revi", 5) != 0 || n < 13) return text;
  // The frame takes 11 characters in front, "$Revision: ", and 2 behind, " $". "$Revision: 1.9 $"
  // has 16, which leaves 16 - 13 = 3 characters, "1.9".
  return std::string(text + 11, n - 13);
}
