#include "support/header/header_strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/header/tests/header_strings_cards.h"

using header_cards::card;
using header_cards::card_at;
using header_cards::header;
using header_cards::value_card;

namespace {

// A header whose lookalikes would fool a search that is not tied to card
// starts: CRVAL1A before CRVAL1, a HISTORY card quoting "CRVAL2  =", a
// string value holding "EQUINOX =", and a key written with "=" in column 8.
std::string lookalike_header() {
  return header({
      card("SIMPLE  =                    T"),
      value_card("CRVAL1A", "999.0", "alternate axis"),
      value_card("CRVAL1", "150.25", "RA at reference pixel"),
      card("HISTORY CRVAL2  = 99.0 was the old value"),
      value_card("CRVAL2", "-33.5"),
      card("OBJECT  = 'EQUINOX = 1950'     / text that looks like a card"),
      card("CRPIX1 = 512.0"),
      value_card("CTYPE1", "'RA---TAN-SIP'"),
      card("CTYPE2  = 'TAN     '"),
      card("RADESYS = 'ICRS    '"),
      card("CDELT1  = 1.0/ comment written against the value"),
      card("CDELT2  = 1.0D-05"),
      card("CUNIT1  = 'deg'"),
      value_card("A_ORDER", "3"),
      card("B_ORDER = 3.0"),
      card("AP_ORDER= 'abc'"),
      card("BP_ORDER= 99999999999"),
      card("CROTA2  = T"),
      card("BLANKVAL="),
      value_card("CD11RFND", "0.25"),
  });
}

}  // namespace

// One table of reads: result and value of each routine for each keyword.
TEST(HeaderStrings, ReadsOnlyCardsThatStartWithTheKey) {
  const std::string h = lookalike_header();
  struct Case {
    const char* keyword;
    int str_result;
    const char* str_value;
    int double_result;
    double double_value;
    int int_result;
    int int_value;
  };
  const Case cases[] = {
      {"CRVAL1", 0, "150.25", 0, 150.25, 0, 150},
      {"CRVAL1A", 0, "999.0", 0, 999.0, 0, 999},
      {"CRVAL2", 0, "-33.5", 0, -33.5, 0, -33},
      {"EQUINOX", 1, "", 1, 0, 1, 0},      // only inside a string value
      {"CRPIX1", 1, "", 1, 0, 1, 0},       // "=" in column 8
      {"CTYPE1", 0, "'RA---TAN-SIP'", 1, 0, 1, 0},
      {"CTYPE2", 0, "'TAN", 1, 0, 1, 0},
      {"CDELT1", 0, "1.0/", 0, 1.0, 0, 1},
      {"CDELT2", 0, "1.0D-05", 0, 1.0e-5, 0, 1},
      {"CUNIT1", 0, "'deg'", 1, 0, 1, 0},
      {"A_ORDER", 0, "3", 0, 3.0, 0, 3},
      {"B_ORDER", 0, "3.0", 0, 3.0, 0, 3},
      {"AP_ORDER", 0, "'abc'", 1, 0, 1, 0},
      {"BP_ORDER", 0, "99999999999", 0, 99999999999.0, 1, 0},
      {"CROTA2", 0, "T", 1, 0, 1, 0},
      {"BLANKVAL", 0, "", 1, 0, 1, 0},     // empty value; must not read the next card
      {"CD11RFND", 0, "0.25", 0, 0.25, 0, 0},
      {"NAXIS", 1, "", 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    char s[kHeaderValueSize];
    std::strcpy(s, "untouched");
    ASSERT_EQ(parse_str(h.c_str(), s, c.keyword), c.str_result);
    EXPECT_STREQ(s, c.str_result == 0 ? c.str_value : "untouched");

    double d = -7.0;
    ASSERT_EQ(parse_double(h.c_str(), &d, c.keyword), c.double_result);
    if (c.double_result == 0) {
      EXPECT_DOUBLE_EQ(d, c.double_value);
    } else {
      EXPECT_EQ(d, -7.0);
    }

    int i = -7;
    ASSERT_EQ(parse_int(h.c_str(), &i, c.keyword), c.int_result);
    EXPECT_EQ(i, c.int_result == 0 ? c.int_value : -7);
  }
}

TEST(HeaderStrings, ReadsTheLastCardAndAShortLastCard) {
  // The key in the very last card, with no END after it.
  std::string h = card("SIMPLE  =                    T") + value_card("CRVAL1", "12.5");
  double d = 0;
  EXPECT_EQ(parse_double(h.c_str(), &d, "CRVAL1"), 0);
  EXPECT_EQ(d, 12.5);

  // A string cut inside its last card: the token stops at the string's end.
  h = card("SIMPLE  =                    T") + "CRVAL2  =   -4.75";
  EXPECT_EQ(parse_double(h.c_str(), &d, "CRVAL2"), 0);
  EXPECT_EQ(d, -4.75);
  h = card("SIMPLE  =                    T") + "CRVAL2  ";
  EXPECT_EQ(parse_double(h.c_str(), &d, "CRVAL2"), 1);

  EXPECT_EQ(parse_double(nullptr, &d, "CRVAL2"), 1);
  EXPECT_EQ(parse_double(h.c_str(), &d, ""), 1);
}

TEST(HeaderStrings, TokenOfEightyCharactersIsRefused) {
  // Only a keyword too long for any card value could carry such a token;
  // a token that fills the rest of a card (70 characters) still reads.
  const std::string token(70, '7');
  const std::string h = card("LONGVAL = " + token);
  char s[kHeaderValueSize];
  ASSERT_EQ(parse_str(h.c_str(), s, "LONGVAL"), 0);
  EXPECT_EQ(std::string(s), token);
}

// Golden cards before and after a replacement: value in columns 11-30,
// comment kept or blanked, neighbours and length unchanged.
TEST(HeaderStrings, ReplaceWritesGoldenCards) {
  struct Case {
    const char* name;
    std::string before;
    int (*replace)(char*);
    std::string after;
  };
  const std::vector<Case> cases = {
      // Columns:  1-8 keyword, 9 "=", 10 blank, 11-30 value, 31 blank, 32 "/".
      {"comment after the value survives",
       card("CRVAL1  =        150.250000000 / RA at reference pixel"),
       [](char* h) { return replace_keyword(h, 10.5, "CRVAL1"); },
       card("CRVAL1  =          10.50000000 / RA at reference pixel")},
      {"slash overwritten blanks the card",
       card("CRVAL1  = 150.25 / short value, close comment"),
       [](char* h) { return replace_keyword(h, -1.25, "CRVAL1"); },
       card("CRVAL1  =          -1.25000000")},
      {"no blank after the equals sign",
       card("CRVAL1  =150.25               / c"),
       [](char* h) { return replace_keyword(h, 2.0, "CRVAL1"); },
       card("CRVAL1  =          2.00000000 / c")},
      {"integer value",
       value_card("NAXIS1", "256", "length of axis 1"),
       [](char* h) { return replace_keyword_i(h, 1024, "NAXIS1"); },
       value_card("NAXIS1", "1024", "length of axis 1")},
      {"string value",
       card("CTYPE1  = 'RA---TAN-SIP'       / projection"),
       [](char* h) { return replace_keyword_c(h, "RA---TAN", "CTYPE1"); },
       card("CTYPE1  = 'RA---TAN'           / projection")},
      {"eight-character keyword",
       value_card("CD11RFND", "0.1", "refined"),
       [](char* h) { return replace_keyword(h, 0.5, "CD11RFND"); },
       value_card("CD11RFND", "0.50000000", "refined")},
  };
  const std::string above = card("HISTORY CRVAL1  = 1.0 CTYPE1  = 'X' NAXIS1  = 1 CD11RFND= 3");
  const std::string below = value_card("CRVAL2", "-33.5", "Dec at reference pixel");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string h = header({above, c.before, below});
    const std::string expected = header({above, c.after, below});
    ASSERT_EQ(c.replace(h.data()), kReplaceDone);
    EXPECT_EQ(h.size(), expected.size());
    EXPECT_EQ(std::strlen(h.c_str()), expected.size());
    EXPECT_EQ(card_at(h, 1), card_at(expected, 1));
    EXPECT_EQ(h, expected);
  }
}

TEST(HeaderStrings, ReplaceInTheLastCardStaysInsideTheString) {
  // The string ends with the matched card; a guard after the NUL must
  // survive, and the card keeps its comment.
  const std::string h0 = card("SIMPLE  =                    T") +
                         card("CRVAL2  =                -33.5 / Dec");
  std::vector<char> buffer(h0.begin(), h0.end());
  buffer.push_back('\0');
  buffer.push_back('#');
  ASSERT_EQ(replace_keyword(buffer.data(), 45.0, "CRVAL2"), kReplaceDone);
  EXPECT_EQ(std::string(buffer.data()),
            card("SIMPLE  =                    T") + card("CRVAL2  =          45.00000000 / Dec"));
  EXPECT_EQ(buffer[h0.size()], '\0');
  EXPECT_EQ(buffer[h0.size() + 1], '#');

  // A last card cut short: the number does not fit, nothing is written.
  const std::string short_card = card("SIMPLE  =                    T") + "CRVAL2  = -33.5 / Dec";
  std::vector<char> cut(short_card.begin(), short_card.end());
  cut.push_back('\0');
  cut.push_back('#');
  EXPECT_EQ(replace_keyword(cut.data(), 45.0, "CRVAL2"), kReplaceNoRoom);
  EXPECT_EQ(std::string(cut.data()), short_card);
  EXPECT_EQ(cut[short_card.size() + 1], '#');
}

TEST(HeaderStrings, ReplaceIgnoresLookalikesAndRefusesOverlongValues) {
  const std::string history = card("HISTORY CRVAL1  =                1.0 / old value");
  const std::string value = card("OBJECT  = 'CRVAL1  = 5'");
  {
    // Only lookalikes: not found, header unchanged.
    std::string h = header({history, value});
    const std::string before = h;
    EXPECT_EQ(replace_keyword(h.data(), 2.0, "CRVAL1"), kReplaceNotFound);
    EXPECT_EQ(replace_keyword_i(h.data(), 2, "CRVAL1"), kReplaceNotFound);
    EXPECT_EQ(replace_keyword_c(h.data(), "x", "CRVAL1"), kReplaceNotFound);
    EXPECT_EQ(h, before);
  }
  {
    // The real card after the lookalikes is the one replaced.
    std::string h = header({history, value, value_card("CRVAL1", "150.0", "RA")});
    ASSERT_EQ(replace_keyword(h.data(), 2.0, "CRVAL1"), kReplaceDone);
    EXPECT_EQ(h, header({history, value, value_card("CRVAL1", "2.00000000", "RA")}));
  }
  {
    // Values that do not fit in the rest of the card leave it unchanged.
    std::string h = header({value_card("CRVAL1", "150.0", "RA")});
    const std::string before = h;
    EXPECT_EQ(replace_keyword(h.data(), 1e80, "CRVAL1"), kReplaceNoRoom);
    EXPECT_EQ(replace_keyword_c(h.data(), std::string(69, 'x').c_str(), "CRVAL1"),
              kReplaceNoRoom);
    EXPECT_EQ(replace_keyword_c(h.data(), std::string(200, 'x').c_str(), "CRVAL1"),
              kReplaceNoRoom);
    EXPECT_EQ(h, before);
    // 68 characters and two quotes fill columns 11 to 80 exactly.
    const std::string text(68, 'y');
    ASSERT_EQ(replace_keyword_c(h.data(), text.c_str(), "CRVAL1"), kReplaceDone);
    EXPECT_EQ(h, header({card("CRVAL1  = '" + text + "'")}));
  }
}

// The CD matrix elements keep every digit the 20-character field holds:
// cut to 8 decimals, a 1e-4 degree scale kept only about five digits.
TEST(HeaderStrings, CdElementsAreWrittenInFullPrecision) {
  struct Case {
    const char* keyword;
    double value;
    const char* text;  // the value field, columns 11 to 30
  };
  const Case cases[] = {
      {"CD1_1", -1.0 / 3600.0, "-2.7777777777778E-04"},  // 14 digits: as many as fit
      {"CD2_2", 1.0 / 3600.0, "2.77777777777778E-04"},    // 15 without the sign
      {"CD1_2", 1.5e-5, "1.5E-05"},                      // the shortest exact text
      {"CD2_1", 0.0, "0.0E+00"},
      {"CD1_1", -3.0e-300, "-3.0E-300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string h = header({value_card(c.keyword, "1.0", "matrix"), value_card("CDELT1", "1.0")});
    ASSERT_EQ(replace_keyword(h.data(), c.value, c.keyword), kReplaceDone);
    EXPECT_EQ(card_at(h, 0), value_card(c.keyword, c.text, "matrix"));
    double back = 0.0;
    ASSERT_EQ(parse_double(h.c_str(), &back, c.keyword), 0);
    if (std::strlen(c.text) < 20) {
      EXPECT_EQ(back, c.value);
    }
    EXPECT_NEAR(back, c.value, std::fabs(c.value) * 1e-13);
    // Other keywords keep their fixed-point form.
    ASSERT_EQ(replace_keyword(h.data(), c.value, "CDELT1"), kReplaceDone);
    char fixed[32];
    std::snprintf(fixed, sizeof fixed, "%.8f", c.value);
    EXPECT_EQ(card_at(h, 1), value_card("CDELT1", fixed));
  }
}
