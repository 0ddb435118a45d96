// Plain-text fixtures: arbitrary files, lists of file names and namelists.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace skyweave::synth {

// Writes `text` to `path` byte for byte; throws on failure.
void write_text_file(const std::string& path, const std::string& text);

// Reads a whole file; throws when it cannot be opened.
std::string read_text_file(const std::string& path);

// A list file: one name a line; the last line ends with a newline only
// when `final_newline` is set.
void write_list_file(const std::string& path, const std::vector<std::string>& names,
                     bool final_newline = true);

// The names of a list file: its non-empty lines, in order; throws when the
// file cannot be opened.
std::vector<std::string> read_list_file(const std::string& path);

// The lines of a text (without their line ends), a table's
// "\char Date-Time = ..." keyword line replaced by
// "\char Date-Time = <date>", so written tables compare line by line.
std::vector<std::string> masked_date_lines(const std::string& text);

using NamelistItems = std::vector<std::pair<std::string, std::string>>;

// Pipeline-module dialect: "&<SECTION>" then the items, each written on a
// line of its own as " key = value," and a closing "&end". The dialect's
// traps decide that layout: the section is cut at commas and the first
// character of every item is skipped, so each item starts with a separator
// (the newline after the marker or the previous comma, here followed by a
// blank); an item that shares its piece with the closing "&" is lost, so
// every item, the last included, ends with a comma; an unquoted value runs
// up to the comma, so nothing stands between value and comma. Values are
// written as given (quote strings yourself, doubling inner quotes). A key
// or value holding ',' or '&' cannot be written in this dialect (the text
// would be cut there or end the section): throws std::invalid_argument.
std::string pipeline_namelist(const std::string& section, const NamelistItems& items);

// Class-library dialect: a line "&<program>" (the section name, case as
// given), then the items "key = value" with blanks around "=", one a line,
// separated by commas (a comma ends every line but the last), and a closing
// line "&end". The reader drops the one character before the closing "&",
// which is the last item's newline, so no value loses a character. Values
// are written as given: one word each; quote them ('a.fits') as you like.
std::string class_namelist(const std::string& program, const NamelistItems& items);

}  // namespace skyweave::synth
