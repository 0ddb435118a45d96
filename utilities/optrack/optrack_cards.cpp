// Sub-library versions and the header cards that record a run.
#include <cstdio>
#include <string>

#include "utilities/optrack/optrack.h"
#include "utilities/optrack/optrack_state.h"

namespace {

// The library's own name tag and revision in the second card.
constexpr const char* kLibraryTag = "optrack";
constexpr const char* kLibraryRevision = "$Revision: 1.9 $";

// Card 2: the program, its sub-libraries and this library with versions.
std::string versions_card(const OptrackState& s) {
  std::string card = s.program + " v" + s.version + "  (";
  for (const auto& [name, version] : s.subvers) card += name + " v" + version + ", ";
  return card + kLibraryTag + " v" + removeCvs(kLibraryRevision) + ")";
}

// The card of a given parameter; empty when the parameter gets none.
std::string parameter_card(const OptrackParam& p) {
  const bool file = p.type == "infile" || p.type == "outfile";
  if (!p.given || p.type == "outfile" || p.name == "VERBOSE") return "";
  std::string card = p.name + " = " + p.value;
  if (!p.qualifier.empty() && p.qualifier[0] != '-' && !file) card += " " + p.qualifier;
  return card;
}

void store_card(OptrackState& s, int k, const std::string& text) {
  std::snprintf(s.cards[k].data(), s.cards[k].size(), "%s", text.c_str());
  s.card_list[k] = s.cards[k].data();
}

}  // namespace

void param_subvers(const char* name, const char* version) {
  OptrackState& s = optrack_state();
  if (static_cast<int>(s.subvers.size()) >= kOptrackMaxSubvers) {
    std::printf("optrack: PROGRAMMING WARNING: Too many calls to param_subvers");
    std::printf(" (max is %d)\n", kOptrackMaxSubvers);
    return;
  }
  s.subvers.emplace_back(name, removeCvs(version));
}

int param_hcards(const char* const** cards) {
  OptrackState& s = optrack_state();
  int n = 0;
  store_card(s, n++, std::string("PROCESS ") + timeStamp1());
  store_card(s, n++, versions_card(s));
  for (const OptrackParam& p : s.params) {
    const std::string card = parameter_card(p);
    if (!card.empty()) store_card(s, n++, card);
  }
  s.card_list[n] = nullptr;
  *cards = s.card_list.data();
  return n;
}
