// The keys of the section COLORLINKIN, one at a time.
#pragma once

#include <string>

#include "merge/colorlink/colorlink_namelist.h"

struct NamelistRead {
  ColorlinkNamelist* nl;
  ColorlinkFileCounts* counts;
  int result;  // 1, or -1 once a warning was printed
};

// colorlink_namelist_key: handles one key and its value (the first word
// after "=").
//   Result: 1, -1 (a warning printed) or 0 (a fatal error, message printed)
int colorlink_namelist_key(const std::string& key, const std::string& value, NamelistRead* read);
