// Card builders for the header-string tests: every card is exactly 80
// characters, so the column positions in the expected strings are explicit.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace header_cards {

// `text` padded with blanks to one 80-character card.
inline std::string card(const std::string& text) {
  EXPECT_LE(text.size(), 80u) << "fixture card too long: " << text;
  std::string c = text.substr(0, 80);
  c.resize(80, ' ');
  return c;
}

// A value card in the fixed format: keyword in columns 1-8, "= " in 9-10,
// the value right-justified in columns 11-30, then " / comment" if any.
inline std::string value_card(const std::string& keyword, const std::string& value,
                              const std::string& comment = "") {
  std::string text = keyword;
  text.resize(8, ' ');
  text += "= ";
  text += std::string(value.size() < 20 ? 20 - value.size() : 0, ' ') + value;
  if (!comment.empty()) text += " / " + comment;
  return card(text);
}

// The cards one after the other, closed by an END card.
inline std::string header(std::initializer_list<std::string> cards) {
  std::string h;
  for (const std::string& c : cards) h += c;
  return h + card("END");
}

// Card `index` (0-based) of a header string.
inline std::string card_at(const std::string& header, std::size_t index) {
  return header.substr(index * 80, 80);
}

}  // namespace header_cards
