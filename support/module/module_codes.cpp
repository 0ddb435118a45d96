/*
 * Builds a module's decode table by copying the shared rows, applying each change in turn and
 * sorting by code.
 */
#include "support/module/module_codes.h"

#include <algorithm>

std::vector<CodeName> code_rows_with_changes(const CodeName* base, std::size_t count,
                                             std::initializer_list<CodeChange> changes) {
  std::vector<CodeName> rows(base, base + count);
  for (const CodeChange& c : changes) {
    auto at =
        std::find_if(rows.begin(), rows.end(), [&](const CodeName& r) { return r.code == c.code; });
    // The old row goes first, so a rename does not leave both names.
    if (at != rows.end()) rows.erase(at);
    if (c.name != nullptr) rows.push_back(CodeName{c.code, c.name});
  }
  std::sort(rows.begin(), rows.end(),
            [](const CodeName& a, const CodeName& b) { return a.code < b.code; });
  return rows;
}
