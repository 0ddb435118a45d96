// The reference facts of one program as its doc-dump executable reports
// them to the docs generator: parameter rows and status-code tables, taken
// from the program's own tables. A dump prints either the usage text, as
// the program prints it, or these facts as one JSON object.
#pragma once

#include <string>
#include <vector>

struct DocParam {
  std::string key;      // namelist key
  std::string option;   // option word with its dash: "-ms1"
  std::string keyword;  // FITS keyword, or the label of the verbose echo
  std::string type;
  std::string default_value;
  bool required = false;
  std::string usage;  // the row's usage line(s), when the row holds them
};

struct DocCode {
  std::string code;  // as the program prints it: "0x0014"
  std::string name;
};

struct DocCodeTable {
  std::string title;  // "Function codes"
  std::vector<DocCode> rows;
};

struct DocFacts {
  std::string kind;         // which extractor filled the facts
  std::string exit_status;  // one paragraph: how the exit status is formed
  std::vector<DocParam> params;
  std::vector<DocCodeTable> codes;
};

// doc_dump_main: the main of every dump. "usage" runs print_usage; "facts"
// prints `facts` as JSON. Returns the exit status (2 for another request).
int doc_dump_main(int argc, char** argv, void (*print_usage)(), const DocFacts& facts);

// doc_hex: `value` as "0x" and at least `digits` upper-case hex digits.
std::string doc_hex(unsigned value, int digits);
