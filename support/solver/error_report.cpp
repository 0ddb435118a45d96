// Framed error reports of the dense solver. The offset and the default
// offset are process-wide: a setting made through ermset holds for every
// later report, as the callers of the reporter expect.
#include "support/solver/error_report.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The reporter's record: the current offset of error levels and the report
// level of the last report; the saved default offset beside it.
struct M77Err {
  int offset;
  int level;
};

M77Err m77err = {0, 0};
int default_offset = 0;

constexpr const char* kFrame =
    "$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$";

}  // namespace

void ermsg(const char* subprogram, int errnum, int level, const char* text, char flag) {
  if (level < -1000) {
    m77err.offset = level + 10000;
    default_offset = m77err.offset;
    return;
  }
  m77err.offset = default_offset;
  m77err.level = level + m77err.offset;
  if (m77err.level < -1) return;
  std::printf(" \n %s\n SUBPROGRAM %s REPORTS ERROR NO. %4ld\n", kFrame, subprogram,
              static_cast<long>(errnum));
  std::printf("%s \n", text);
  if (flag == '.') erfin();
}

void ermset(int offset) { ermsg(" ", 0, offset - 10000, " ", ' '); }

void erfin() {
  std::printf(" %s\n \n", kFrame);
  if (m77err.level >= 2) {
    std::fflush(stdout);
    std::exit(kErfinFatalExitStatus);
  }
}
