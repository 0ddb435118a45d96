// Text helpers of colorlink's tests: the date lines of a run masked, so a
// whole output compares byte for byte.
#pragma once

#include <cctype>
#include <string>

namespace colorlink_test {

// True when text[at..] is a date line "MM/DD/YY at hh:mm:ss.\n".
inline bool date_line_at(const std::string& text, std::size_t at) {
  const std::string shape = "dd/dd/dd at dd:dd:dd.\n";
  if (at + shape.size() > text.size()) return false;
  for (std::size_t k = 0; k < shape.size(); ++k) {
    const char c = text[at + k];
    if (shape[k] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[k])
      return false;
  }
  return true;
}

// `text` with every date line that follows " on " replaced by "<date>\n".
inline std::string masked_dates(std::string text) {
  for (std::size_t at = text.find(" on "); at != std::string::npos;
       at = text.find(" on ", at + 1)) {
    if (date_line_at(text, at + 4)) text.replace(at + 4, 22, "<date>\n");
  }
  return text;
}

}  // namespace colorlink_test
