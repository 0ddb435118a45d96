/*
 * Rebuilds a path one component at a time, replacing each $NAME with its environment value.
 * expand_envvar_string cuts at slashes, expand_variables cuts each component at dollar signs, and
 * counted_part trims each piece by the rule. Values are inserted as they are, without being
 * expanded again.
 */
#include "support/runlog/expand_envvar.h"

#include <cstdlib>

namespace skyweave::runlog {

namespace {

std::string counted_part(const std::string& piece, PieceRule rule) {
  if (rule == PieceRule::kWholePiece) return piece;
  const std::size_t start = piece.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  const std::size_t end = piece.find_first_of(" \t", start);
  return piece.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::string expand_variables(const std::string& component, PieceRule rule) {
  std::size_t dollar = component.find('$');
  // Without a dollar sign, npos makes substr take the whole component and the loop is skipped.
  std::string out = counted_part(component.substr(0, dollar), rule);
  while (dollar != std::string::npos) {
    const std::size_t next = component.find('$', dollar + 1);
    const std::string name = counted_part(
        component.substr(dollar + 1, next == std::string::npos ? std::string::npos
                                                                : next - dollar - 1),
        rule);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    out += value != nullptr ? std::string(value) : "$" + name;
    dollar = next;
  }
  return out;
}

std::string expand_envvar_string(const std::string& path, PieceRule rule) {
  std::string out = !path.empty() && path[0] == '/' ? "/" : "";
  bool first = true;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    if (end > i) {
      if (!first) out += '/';
      out += expand_variables(path.substr(i, end - i), rule);
      first = false;
    }
    i = end + 1;
  }
  // When first is still true no component was written, so "/" keeps its single slash instead of
  // becoming "//".
  if (!first && path.back() == '/') out += '/';
  return out;
}

}  // namespace skyweave::runlog
