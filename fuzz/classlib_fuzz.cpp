/*
 * Supplies empty usage hooks and prepares the one process-wide status record, whose keywords are
 * set once while its code returns to zero for each input.
 */
#include "fuzz/classlib_fuzz.h"

#include "pixcore/object.h"
#include "pixcore/status.h"

void USAGE() {}
void CheckForUnknownArguments(int, char**) {}

namespace skyweave::fuzz {

namespace {

char const* kLog[] = {"Log_Filename", "log", "FUZLOG"};
char const* kAncillary[] = {"Ancillary_File_Path", "a", "FUZANC"};

}  // namespace

void start_classlib_input() {
  // The lambda runs only when this static is initialised.
  static const bool set_up = [] {
    pixcore::object::Stat.SetProgramKeywords("FUZPROC", "FUZZ", "Fuzz target", "FUZ", 1.0, kLog,
                                             kAncillary);
    return true;
  }();
  (void)set_up;
  pixcore::object::Stat.code = 0;
}

}  // namespace skyweave::fuzz
