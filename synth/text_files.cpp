/*
 * Builds and reads small text fixtures. Whole files pass through binary streams, so line ends are
 * not translated, and the list writer assembles its text in memory before handing it to the same
 * file writer. The namelist builders only return strings and leave writing them to the caller.
 */
#include "synth/text_files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace skyweave::synth {

void write_text_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << text;
  if (!out) throw std::runtime_error("short write to " + path);
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  // An empty file inserts nothing and sets failbit on s, but str() still returns the empty string.
  s << in.rdbuf();
  return s.str();
}

void write_list_file(const std::string& path, const std::vector<std::string>& names,
                     bool final_newline) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    text += names[i];
    // Names a and b give "a\nb" without final_newline and "a\nb\n" with it; an empty list writes
    // an empty file either way, since the loop never runs.
    if (i + 1 < names.size() || final_newline) text += "\n";
  }
  write_text_file(path, text);
}

std::vector<std::string> read_list_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

std::string pipeline_namelist(const std::string& section, const NamelistItems& items) {
  std::string text = "&" + section + "\n";
  for (const auto& [key, value] : items) {
    if ((key + value).find_first_of(",&") != std::string::npos) {
      throw std::invalid_argument("',' or '&' in pipeline namelist item " + key);
    }
    text += " " + key + " = " + value + ",\n";
  }
  return text + "&end\n";
}

std::string class_namelist(const std::string& program, const NamelistItems& items) {
  std::string text = "&" + program + "\n";
  for (size_t i = 0; i < items.size(); ++i) {
    text += items[i].first + " = " + items[i].second + (i + 1 < items.size() ? ",\n" : "\n");
  }
  return text + "&end\n";
}

std::vector<std::string> masked_date_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test.
    if (line.rfind("\\char Date-Time = ", 0) == 0) line = "\\char Date-Time = <date>";
    lines.push_back(line);
    // Steps over the newline: "a\n" yields one line because start then equals the size, while
    // "a\n\n" yields a second, empty one.
    start = end + 1;
  }
  return lines;
}

}  // namespace skyweave::synth
