// The doc dump of colorlink: its usage text and its three exit statuses. Its
// options and namelist keys are read by a driver of its own, without a row
// table; the generator takes its parameters from the usage lines.
#include <string>

#include "docs/gen/doc_facts.h"
#include "merge/colorlink/colorlink_cmdline.h"
#include "merge/colorlink/colorlink_settings.h"

namespace {

DocFacts facts() {
  DocFacts f;
  f.kind = "usage-lines";
  f.exit_status =
      "colorlink prints its own messages and warnings (no status word) and exits with one of the "
      "statuses below.";
  f.codes.push_back({"Exit statuses",
                     {{"0", "success"},
                      {std::to_string(kColorlinkWarningStatus), "success with warnings"},
                      {std::to_string(kColorlinkFailureStatus), "failure"}}});
  return f;
}

}  // namespace

int main(int argc, char** argv) { return doc_dump_main(argc, argv, print_cmdln_info, facts()); }
