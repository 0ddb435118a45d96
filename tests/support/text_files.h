// Plain-text fixtures: arbitrary files, lists of file names and namelists.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace skyweave::testing {

// Writes `text` to `path` byte for byte; throws on failure.
void write_text_file(const std::string& path, const std::string& text);

// Reads a whole file; throws when it cannot be opened.
std::string read_text_file(const std::string& path);

// A list file: one name a line; the last line ends with a newline only
// when `final_newline` is set.
void write_list_file(const std::string& path, const std::vector<std::string>& names,
                     bool final_newline = true);

using NamelistItems = std::vector<std::pair<std::string, std::string>>;

// Pipeline-module dialect: "&<SECTION>" then the items cut at commas and a
// closing "&end". The parser skips the first character of every item and
// drops an item that stands directly before the closing "&" without a comma,
// so each item is written on its own line as " key = value," (leading blank,
// trailing comma). Values are written as given (quote strings yourself).
std::string pipeline_namelist(const std::string& section, const NamelistItems& items);

// Class-library dialect: a line "&<program>", items "key = value" with blanks
// around "=", one a line, and a closing line "&end".
std::string class_namelist(const std::string& program, const NamelistItems& items);

}  // namespace skyweave::testing
