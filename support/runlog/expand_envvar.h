// Environment variables in path names: "$NAME" takes the variable's value.
// A variable that is not set (or an empty name) keeps its "$NAME" text, so
// a path names only what was written and never silently a shorter one.
#pragma once

#include <string>

namespace skyweave::runlog {

// How much of each piece between "$" signs counts.
enum class PieceRule {
  kFirstWord,   // only its first blank-delimited word
  kWholePiece,  // all of it
};

// expand_variables: one path component expanded. The text before the first
// "$" is kept; each "$" starts a variable name that runs to the next "$".
std::string expand_variables(const std::string& component, PieceRule rule);

// expand_envvar_string: a path split at "/" into components, empty ones
// dropped, each expanded by expand_variables, joined by "/"; a leading and
// a trailing "/" of the input are kept. So "//a//b" gives "/a/b".
std::string expand_envvar_string(const std::string& path, PieceRule rule);

}  // namespace skyweave::runlog
