/*
 * Pins how one namelist item splits into name and value, and how a bounded string copy behaves at
 * its limit. One table of items goes through both forms of the parser, character buffers and
 * std::string outputs, which must agree. The other tests cut names, values and copied text at 255
 * characters and tie the result to it: after a cut the parser returns 1, the copy 0.
 */
#include "support/header/namelist_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ItemCase {
  const char* what;
  // The parser takes the first character as a separator, so "B=2" gives an empty name and the
  // value "2".
  std::string item;
  std::string name;
  std::string value;
};

const std::vector<ItemCase> kItemCases = {
    {"quoted value after newline and blanks", "\n  REF_FRM_IN = 'frame.fits'", "REF_FRM_IN",
     "frame.fits"},
    {"doubled quote stands for one", " V = 'it''s'", "V", "it's"},
    {"empty quoted value", " V = ''", "V", ""},
    {"text after the closing quote is ignored", " V = 'a b' junk", "V", "a b"},
    {"unclosed quote runs to the end", " V = 'abc\n", "V", "abc\n"},
    {"unquoted value keeps its trailing newline", " N = 12\n", "N", "12\n"},
    {"unquoted value keeps trailing blanks", " N = 1.5  ", "N", "1.5  "},
    {"comment item", "\n# a remark = x", "", " a remark = x"},
    {"comment after blanks", "   #note", "", "note"},
    {"inner blanks of the name are dropped", " A B = 1", "AB", "1"},
    {"newlines in the name are dropped", "\n\nKEY\n = 3", "KEY", "3"},
    {"no '=' at all", " just words", "", ""},
    {"first character of the name is lost", "B=2", "", "2"},
    {"longer name loses its first letter", "ALPHA=2", "LPHA", "2"},
    {"second '=' belongs to the value", " K = a=b", "K", "a=b"},
    {"empty item", "", "", ""},
    {"separator only", "\n", "", ""},
};

TEST(TessParseNamelistStr, PartCasesAsTable) {
  for (const ItemCase& c : kItemCases) {
    char name[kTessNameFieldSize];
    // A value is never longer than its item, so with one byte for the terminator no row is cut and
    // each expects 0.
    std::vector<char> value(c.item.size() + 1);
    EXPECT_EQ(tess_parse_namelist_str(c.item.c_str(), name, sizeof name, value.data(),
                                      value.size()),
              0)
        << c.what;
    EXPECT_EQ(std::string(name), c.name) << c.what;
    EXPECT_EQ(std::string(value.data()), c.value) << c.what;

    // Starting from "stale" shows that both outputs are overwritten even where the expected part
    // is empty.
    std::string sname = "stale", svalue = "stale";
    EXPECT_EQ(tess_parse_namelist_str(c.item, sname, svalue), 0) << c.what;
    EXPECT_EQ(sname, c.name) << c.what;
    EXPECT_EQ(svalue, c.value) << c.what;
  }
}

// A key longer than the 255-character name field is cut at the field and
// reported; nothing is written past the buffer (the sanitizer build checks
// the heap buffers exactly).
TEST(TessParseNamelistStr, LongKeyAndValueStayInTheirBuffers) {
  const std::string key(300, 'K');
  const std::string item = " " + key + " = 5";
  std::vector<char> name(kTessNameFieldSize);
  // The value has room for the whole item, so the result 1 below comes from the cut name alone.
  std::vector<char> value(item.size() + 1);
  EXPECT_EQ(tess_parse_namelist_str(item.c_str(), name.data(), name.size(), value.data(),
                                    value.size()),
            1);
  EXPECT_EQ(std::string(name.data()), key.substr(1, 255));
  EXPECT_EQ(std::string(value.data()), "5");

  const std::string long_value(300, 'v');
  const std::string item2 = " K = '" + long_value + "'";
  std::vector<char> small(kTessNameFieldSize);
  EXPECT_EQ(tess_parse_namelist_str(item2.c_str(), name.data(), name.size(), small.data(),
                                    small.size()),
            1);
  EXPECT_EQ(std::string(name.data()), "K");
  EXPECT_EQ(std::string(small.data()), long_value.substr(0, 255));

  // Exactly 255 characters fit.
  const std::string item3 = " K = '" + long_value.substr(0, 255) + "'";
  EXPECT_EQ(tess_parse_namelist_str(item3.c_str(), name.data(), name.size(), small.data(),
                                    small.size()),
            0);
  EXPECT_EQ(std::string(small.data()).size(), 255u);

  // A long comment is not cut when the value buffer has the item's length.
  const std::string comment = "\n#" + long_value;
  // The item has 302 characters, so 303 bytes hold the 300-character comment and its terminator.
  std::vector<char> cvalue(comment.size() + 1);
  EXPECT_EQ(tess_parse_namelist_str(comment.c_str(), name.data(), name.size(), cvalue.data(),
                                    cvalue.size()),
            0);
  EXPECT_EQ(std::string(cvalue.data()), long_value);
}

TEST(TessSscanf, CopiesWholeSourceWithinBound) {
  char dst[kTessNameFieldSize];
  // The format does not limit the copy: standard "%s" would stop at the first blank and "%[^']" at
  // the quote, yet both sources arrive whole.
  EXPECT_EQ(tess_sscanf("a file name.fits", "%s", dst, sizeof dst), 1);
  EXPECT_STREQ(dst, "a file name.fits");
  EXPECT_EQ(tess_sscanf("it's", "%[^']", dst, sizeof dst), 1);
  EXPECT_STREQ(dst, "it's");
  // An empty source counts as copied, where standard sscanf returns EOF.
  EXPECT_EQ(tess_sscanf("", "%s", dst, sizeof dst), 1);
  EXPECT_STREQ(dst, "");

  const std::string fits(255, 'f');
  EXPECT_EQ(tess_sscanf(fits.c_str(), "%s", dst, sizeof dst), 1);
  EXPECT_EQ(std::string(dst), fits);

  const std::string too_long(300, 'x');
  std::vector<char> heap(kTessNameFieldSize);
  // A source that does not fit gives 0 but still leaves its first 255 characters in the buffer.
  EXPECT_EQ(tess_sscanf(too_long.c_str(), "%s", heap.data(), heap.size()), 0);
  EXPECT_EQ(std::string(heap.data()), too_long.substr(0, 255));
}

}  // namespace
