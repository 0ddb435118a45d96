// Parameter cells: namelist and command-line lookup, conversion, echo lines
// and the cell's copy and comparison rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pixcore/list_element.h"
#include "pixcore/tests/test_support.h"

using pixcore::ListElement;
using pixcore::StringCell;
using pixcore_test::Argv;
using pixcore_test::stream_text;

namespace {

// A section body as NameList stores it: items after newlines, cut at commas.
const char kSection[] =
    ",\nA = 1,\nB = 2,\nA = 3,,\nC=4,\nS = 'my.fits',\nQ = 'a b',\nE = '',\n"
    "X = abc,\nU = 'open,\nP = 5abc,\nN = 7 &\nLATE = 9";

struct NamelistRow {
  const char* key;
  bool found;
  const char* value;  // as text: the int or the string the cell ends with
};

class PixcoreNamelistLookup : public pixcore_test::PixcoreTest {};

TEST_F(PixcoreNamelistLookup, RulesOverOneSharedBuffer) {
  char buffer[sizeof kSection];
  std::memcpy(buffer, kSection, sizeof kSection);
  const std::vector<NamelistRow> ints = {
      {"A", true, "1"},      // first match wins over the later A = 3
      {"B", true, "2"},
      {"C", false, "-1"},    // "C=4" is one word: never found
      {"X", true, "-1"},     // unreadable: set, old value kept
      {"P", true, "5"},      // reading stops at the first non-digit
      {"N", false, "-1"},    // the item holding "&" ends the scan
      {"LATE", false, "-1"}, // after the "&"
      {"a", false, "-1"},    // keys compare with case
  };
  for (const auto& row : ints) {
    char const* d[] = {row.key, "", ""};
    ListElement<int> cell(d);
    cell.value = -1;
    cell.parse_namelist(buffer);
    EXPECT_EQ(cell.have_value, row.found ? 1 : 0) << row.key;
    EXPECT_EQ(cell.value, std::stoi(row.value)) << row.key;
  }
  const std::vector<NamelistRow> strings = {
      {"S", true, "my.fits"},  // quotes stripped
      {"Q", true, "a"},        // a value is one word: 'a b' gives a
      {"E", true, ""},         // nothing between the quotes: set, stays empty
      {"U", true, "open"},     // an unclosed quote runs to the end of the word
  };
  for (const auto& row : strings) {
    char const* d[] = {row.key, "", ""};
    StringCell cell(d);
    cell.parse_namelist(buffer);
    EXPECT_EQ(cell.have_value, 1) << row.key;
    EXPECT_STREQ(cell.value, row.value) << row.key;
  }
  EXPECT_EQ(std::memcmp(buffer, kSection, sizeof kSection), 0) << "the shared text was changed";
}

TEST_F(PixcoreNamelistLookup, NewlineItemEndsTheScanAndNullTextSetsNothing) {
  char text[] = "\nA = 1,\n, B = 2";
  char const* db[] = {"B", "", ""};
  ListElement<int> b(db);
  b.parse_namelist(text);
  EXPECT_EQ(b.have_value, 0);
  char const* da[] = {"A", "", ""};
  ListElement<int> a(da);
  a.parse_namelist(text);
  EXPECT_EQ(a.value, 1);
  ListElement<int> none(da);
  none.parse_namelist(nullptr);
  EXPECT_EQ(none.have_value, 0);
}

TEST_F(PixcoreNamelistLookup, LongWordsAreCutNotOverrun) {
  std::string text = "\nName = " + std::string(400, 'w') + ",\n" + std::string(300, 'k') + " = 1";
  char const* d[] = {"Name", "", ""};
  StringCell cell(d);
  cell.parse_namelist(text.data());
  EXPECT_EQ(std::string(cell.value), std::string(pixcore::kNamelistWordMax, 'w'));
}

struct CommandRow {
  std::vector<std::string> args;
  int expected;
  int have_value;
};

class PixcoreCommandLineLookup : public pixcore_test::PixcoreTest {};

TEST_F(PixcoreCommandLineLookup, CommandLineOverNamelist) {
  char namelist[] = "\nX = 3";
  const std::vector<CommandRow> rows = {
      {{"-x", "5"}, 5, 1},
      {{"-x", "-5"}, 3, 1},        // a value beginning with "-" is not taken
      {{"-x"}, 3, 1},              // option as last word
      {{"-x", "1", "-x", "2"}, 1, 1},  // only the first occurrence
      {{"-xx", "7"}, 3, 1},        // exact option names
      {{"-x", "abc"}, 3, 1},       // unreadable: value kept, cell set
      {{"-x", "99999999999"}, 3, 1},  // out of range counts as unreadable
      {{}, 3, 1},
  };
  for (const auto& row : rows) {
    std::vector<std::string> words = {"tool"};
    words.insert(words.end(), row.args.begin(), row.args.end());
    Argv argv(words);
    pixcore::object::Buffer = namelist;
    pixcore::object::Argc = argv.argc();
    pixcore::object::Argv = argv.argv();
    char const* d[] = {"X", "x", "TSTX"};
    ListElement<int> cell(d);
    cell.Parse(nullptr);
    EXPECT_EQ(cell.value, row.expected) << ::testing::PrintToString(row.args);
    EXPECT_EQ(cell.have_value, row.have_value);
  }
}

TEST_F(PixcoreCommandLineLookup, StringWordsAndOptionlessCells) {
  Argv argv({"tool", "-s", "a b", "-", "7"});
  char const* ds[] = {"S", "s", ""};
  StringCell s(ds);
  s.parse_commandline(argv.argc(), argv.argv());
  EXPECT_STREQ(s.value, "a b");  // the shell's word, blank included
  char const* dn[] = {"Namelist_Filename", "", ""};
  StringCell optionless(dn);
  optionless.parse_commandline(argv.argc(), argv.argv());
  EXPECT_EQ(optionless.have_value, 0) << "a lone \"-\" set a cell without option";
}

TEST(PixcoreDoParse, ConversionKeepsTheValueOnFailure) {
  int i = 9;
  pixcore::implementation::do_parse("  12abc", i);
  EXPECT_EQ(i, 12);
  pixcore::implementation::do_parse("abc", i);
  EXPECT_EQ(i, 12);
  short s = 4;
  pixcore::implementation::do_parse("40000", s);
  EXPECT_EQ(s, 4);
  double d = 1.5;
  pixcore::implementation::do_parse("1e999", d);
  EXPECT_EQ(d, 1.5);
  pixcore::implementation::do_parse("-2.5e-3", d);
  EXPECT_DOUBLE_EQ(d, -2.5e-3);
  pixcore::StringValue text = "old";
  const std::string long_word(2000, 'p');
  pixcore::implementation::do_parse(long_word.c_str(), text);
  EXPECT_EQ(std::string(text), std::string(1024, 'p'));
}

TEST(PixcoreCellConstruction, DescriptorsAreCutAndCopiesZeroFilled) {
  const std::string long_option(40, 'o'), long_key(40, 'k');
  char const* d[] = {"Label", long_option.c_str(), long_key.c_str()};
  ListElement<double> cell(d);
  EXPECT_EQ(std::string(cell.option), std::string(19, 'o'));
  EXPECT_EQ(std::string(cell.keyword), std::string(22, 'k'));
  EXPECT_EQ(cell.have_value, 0);
  EXPECT_EQ(cell.value, 0.0);

  cell.value = 42.0;  // a value the cell does not claim to hold
  ListElement<double> copy(cell);
  EXPECT_EQ(copy.value, 0.0);
  EXPECT_STREQ(copy.label, "Label");
  cell.set_value(7.0);
  ListElement<double> copy2(cell);
  EXPECT_EQ(copy2.value, 7.0);
  EXPECT_EQ(copy2.have_value, 1);

  ListElement<double> anonymous(2.5);
  EXPECT_EQ(anonymous.have_value, 1);
  EXPECT_STREQ(anonymous.label, "");
}

TEST(PixcoreCellValues, GetSetAndCompare) {
  char const* d[] = {"Method", "m", ""};
  StringCell cell(d);
  char target[pixcore::kStringCellSize] = "default";
  cell.get_value(target);
  EXPECT_STREQ(target, "default");  // no value: the caller's default stays
  cell.set_value("meanvalue");
  cell.set_value("mean");
  EXPECT_EQ(cell.equal("mean"), 1);
  EXPECT_NE(cell.compare_value("median"), 0);
  cell.get_value(target);
  EXPECT_STREQ(target, "mean");
  const std::string too_long(3000, 'z');
  cell.set_value(too_long.c_str());
  EXPECT_EQ(std::strlen(cell.value), 1024u);

  char const* di[] = {"N", "n", ""};
  ListElement<int> n(di);
  int k = 3;
  n.set_value(&k);
  EXPECT_EQ(n.equal(3), 1);
  EXPECT_EQ(n.equal(4), 0);
}

TEST(PixcoreCellEcho, LogAndTableForms) {
  struct Row {
    std::function<void(FILE*)> write;
    const char* expected;
  };
  char const* dx[] = {"X", "x", "TSTX"};
  ListElement<double> x(dx);
  x.set_value(0.8);
  ListElement<double> small(dx);
  small.set_value(1e-05);
  char const* dn[] = {"Max_Number_PS", "", ""};
  ListElement<int> n(dn);
  n.set_value(2);
  char const* dsh[] = {"Bits", "", ""};
  ListElement<short> bits(dsh);
  bits.set_value(static_cast<short>(-3));
  char const* ds[] = {"ImageListName", "", ""};
  StringCell s(ds);
  s.set_value("list.txt");
  StringCell multiline(ds);
  multiline.set_value("first\nsecond");
  ListElement<double> unset(dx);
  const std::vector<Row> rows = {
      {[&](FILE* f) { x.file_output(f, ""); }, " X = 0.8\n"},
      {[&](FILE* f) { x.file_output(f, "\\float"); }, "\\float X = 0.800000\n"},
      {[&](FILE* f) { small.file_output(f, ""); }, " X = 1e-05\n"},
      {[&](FILE* f) { n.file_output(f, "\\int"); }, "\\int Max_Number_PS = 2\n"},
      {[&](FILE* f) { bits.file_output(f, ""); }, " Bits = -3\n"},
      {[&](FILE* f) { s.file_output(f, "\\char"); }, "\\char ImageListName = list.txt\n"},
      {[&](FILE* f) { multiline.file_output(f, ""); }, " ImageListName = first\n"},
      {[&](FILE* f) { unset.file_output(f, ""); }, ""},
      {[&](FILE*) { x.file_output(nullptr, ""); }, ""},
  };
  for (const auto& row : rows) EXPECT_EQ(stream_text(row.write), row.expected);
}

}  // namespace
