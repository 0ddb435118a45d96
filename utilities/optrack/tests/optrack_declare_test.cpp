// Declarations, value conversion, arrays, the help text and the errors of
// param_begin.
#include <cstring>
#include <string>

#include "utilities/optrack/tests/optrack_fixture.h"

namespace {

using DeclareTest = OptrackTest;

// Drives the library from declaration to result: param fills the table in the shared state,
// param_begin checks a command line against it and stores the values through the target pointers,
// and the tests compare targets, state and captured output. The two conversion functions are also
// called directly, without any declaration. Because the table keeps raw pointers to the tests'
// local variables, a reset has to come before those variables are used again for another case.
TEST_F(DeclareTest, DeclarationFieldsAreCutAsTheGrammarSays) {
  struct Case {
    const char* description;
    const char* type_text;
    const char* flag, *name, *text, *type, *unit;
    int size;
    const char* qualifier, *default_value, *default_text;
  };
  const Case cases[] = {
      {"-a ANGLE  angles of the   axes", "double[3]:deg - 0 zero", "-a", "ANGLE",
       "angles of the   axes", "double", "deg", 3, "-", "0", "zero"},
      {"-i INFILE name of input table", "infile", "-i", "INFILE", "name of input table", "infile",
       "", 0, "", "", ""},
      {"-v VERBOSE level", "int - 1", "-v", "VERBOSE", "level", "int", "", 0, "-", "1", ""},
      {"-s SCALE s", "float:m:s  arcsec  2.5 two and a half", "-s", "SCALE", "s", "float", "m s",
       0, "arcsec", "2.5", "two and a half"},
      {"-n N", "short[2] fits", "-n", "N", "", "short", "", 2, "fits", "", ""},
  };
  // Declaring only records the target pointer, so a null one serves as long as param_begin is not
  // called.
  for (const Case& c : cases) param(nullptr, c.description, c.type_text);
  const auto& params = optrack_state().params;
  ASSERT_EQ(params.size(), std::size(cases));
  for (std::size_t i = 0; i < params.size(); ++i) {
    SCOPED_TRACE(cases[i].type_text);
    const OptrackParam& p = params[i];
    EXPECT_EQ(p.flag, cases[i].flag);
    EXPECT_EQ(p.name, cases[i].name);
    EXPECT_EQ(p.description, cases[i].text);
    EXPECT_EQ(p.type, cases[i].type);
    EXPECT_EQ(p.unit, cases[i].unit);
    EXPECT_EQ(p.array_size, cases[i].size);
    EXPECT_EQ(p.qualifier, cases[i].qualifier);
    EXPECT_EQ(p.default_value, cases[i].default_value);
    EXPECT_EQ(p.default_text, cases[i].default_text);
    // Until a flag is given, the value is the default text itself, which is empty for a parameter
    // without a default.
    EXPECT_EQ(p.value, cases[i].default_value);
  }
}

// Text types copy the whole string to the start of the target and do not use the index, while
// numbers are scanned into the element at that index. The result tells only whether the type is
// known: a text without a number still returns 0 and leaves the variable as it was.
TEST_F(DeclareTest, OneConversionPerType) {
  char text[256] = "old";
  int i = 5;
  short s = 5;
  float f = 5;
  double d = 5;
  EXPECT_EQ(get_one_value(text, 0, "string", "a b"), 0);
  EXPECT_STREQ(text, "a b");
  EXPECT_EQ(get_one_value(text, 0, "infile", "in.tbl"), 0);
  EXPECT_STREQ(text, "in.tbl");
  EXPECT_EQ(get_one_value(text, 0, "outfile", "out.tbl"), 0);
  EXPECT_STREQ(text, "out.tbl");
  EXPECT_EQ(get_one_value(&i, 0, "int", "010"), 0);
  EXPECT_EQ(i, 10);  // "%d": decimal
  EXPECT_EQ(get_one_value(&s, 0, "short", "0x10"), 0);
  EXPECT_EQ(s, 16);  // "%i": hexadecimal
  EXPECT_EQ(get_one_value(&f, 0, "float", "2.5"), 0);
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(get_one_value(&d, 0, "double", "-1e-3"), 0);
  EXPECT_EQ(d, -1e-3);
  EXPECT_EQ(get_one_value(&d, 0, "double", "abc"), 0);
  EXPECT_EQ(d, -1e-3);  // no number: unchanged
  EXPECT_EQ(get_one_value(&d, 0, "long", "1"), -1);
}

// Element 0 receives the count and the values start at element 1, so a limit of n needs n + 1
// elements. "1.5,2,3" with limit 3 gives {3, 1.5, 2, 3}; a fourth value makes the split return 4,
// which is over the limit, and -2 comes back before any element is written.
TEST_F(DeclareTest, ArraysAreCountedBeforeTheyAreStored) {
  double values[4] = {9, 9, 9, 9};
  EXPECT_EQ(get_array_values(values, "double", "1.5,2,3", 3), 0);
  EXPECT_EQ(values[0], 3);
  EXPECT_EQ(values[1], 1.5);
  EXPECT_EQ(values[3], 3);
  double untouched[5] = {9, 9, 9, 9, 9};
  EXPECT_EQ(get_array_values(untouched, "double", "1,2,3,4", 3), -2);
  for (double v : untouched) EXPECT_EQ(v, 9);
  int ints[3] = {0, 0, 0};
  EXPECT_EQ(get_array_values(ints, "int", "7", 2), 0);
  EXPECT_EQ(ints[0], 1);
  EXPECT_EQ(ints[1], 7);
  char text[256] = "";
  EXPECT_EQ(get_array_values(text, "string", "a,b", 2), -1);
  EXPECT_EQ(get_array_values(text, "infile", "a", 2), -1);
}

// A parameter without a default is required and stands bare in the usage line; the others are
// bracketed. A default text replaces the default value, so -a shows "zero" and not 0. The
// qualifier "-" is left out, "count" appears in parentheses, and a file type words its qualifier
// as 'fits' file.
TEST_F(DeclareTest, HelpTextShowsEveryField) {
  double angles[4];
  char in[256];
  int level = 0;
  param(in, "-i INFILE name of input", "infile");
  param(angles, "-a ANGLE axis angles", "double[3]:deg - 0 zero");
  param(&level, "-l LEVEL level", "int count 2");
  param(in, "-c CAT catalogue", "infile fits cat.tbl");
  const std::string rule(58, '~');
  const std::string expected =
      "Help for prog v1.9\n" + rule + "\n" +
      "\nprog -i INFILE [-a ANGLE] [-l LEVEL] [-c CAT]\n"
      "\n -i (INFILE) infile\n"
      "            name of input\n"
      "\n -a (ANGLE) double,double,...  deg default: zero\n"
      "            axis angles\n"
      "            (up to 3 comma separated values  -- no spaces)\n"
      "\n -l (LEVEL) int (count) default: 2\n"
      "            level\n"
      "\n -c (CAT) infile ('fits' file) default: cat.tbl\n"
      "            catalogue\n" +
      rule + "\n";
  // A command line with no arguments asks for the help text, and the result is -1 as for an error.
  Argv none({});
  std::string out = printed([&] { EXPECT_EQ(param_begin(none.argc(), none.argv(), "prog",
                                                        "$Revision: 1.9 $"), -1); });
  EXPECT_EQ(out, expected);
}

// Each failure prints its own message first and the help text after it. Only -i lacks a default,
// so leaving out -a or -v is no error. Too many array values give -2, the other failures -1.
TEST_F(DeclareTest, CommandLineErrors) {
  struct Case {
    std::vector<std::string> args;
    int result;
    std::string message;
  };
  const std::string long_value(300, 'x');
  const Case cases[] = {
      {{"-x", "1"}, -1, "ERROR: Unrecognized command line flag: -x\n\n"},
      {{"-v", "2", "-i"}, -1, "ERROR: No value specified for -i parameter\n\n"},
      {{"-v", "2"}, -1, "ERROR: Required command line parameter is missing:-i\n\n"},
      {{"-i", long_value}, -1, "ERROR: Value of -i parameter is longer than 255 characters\n\n"},
      {{"-i", "a", "-a", "1,2,3,4"}, -2, "ERROR: Too many values specified for: -a parameter.\n\n"},
  };
  for (const Case& c : cases) {
    // The table would otherwise keep the previous case's declarations, with pointers to variables
    // that no longer exist.
    optrack_reset();
    char in[256] = "untouched";
    double angles[4] = {0, 0, 0, 0};
    int level = 0;
    param(in, "-i INFILE input", "infile");
    param(angles, "-a ANGLE angles", "double[3] - 0");
    param(&level, "-v VERBOSE level", "int - 1");
    Argv argv(c.args);
    int rc = 0;
    const std::string out =
        printed([&] { rc = param_begin(argv.argc(), argv.argv(), "prog", "1.0"); });
    SCOPED_TRACE(c.message);
    EXPECT_EQ(rc, c.result);
    // Searching backwards from position 0 can match only at the start, so nothing may be printed
    // before the message.
    EXPECT_EQ(out.rfind(c.message, 0), 0u) << out;
    EXPECT_NE(out.find("Help for prog v1.0\n"), std::string::npos);
    // For the -1 cases no value may have reached the program, even where the command line began
    // with a valid pair.
    if (c.result == -1) {
      EXPECT_STREQ(in, "untouched");
    }
  }
}

// The text "010" is converted twice: the program's variable reads it as decimal 10, the library's
// own verbosity as octal 8. The printed list shows the text as it was given, not either number.
TEST_F(DeclareTest, VerboseIsReadWithPercentIAndTheLastValueWins) {
  int level = 0;
  char in[256];
  param(in, "-i INFILE input", "infile");
  param(&level, "-v VERBOSE level", "int - 1");
  Argv argv({"-i", "a", "-v", "3", "-v", "010"});
  ASSERT_EQ(param_begin(argv.argc(), argv.argv(), "prog", "1.0"), 0);
  EXPECT_EQ(level, 10);                       // the program's "%d"
  EXPECT_EQ(optrack_state().verbosity, 8);    // the library's "%i"
  std::string out = printed(param_print);
  EXPECT_NE(out.find(" BEGIN prog v1.0\n -i (INFILE) a\n -v (VERBOSE) 010\n"), std::string::npos)
      << out;
}

TEST_F(DeclareTest, UnknownTypeIsAProgrammingError) {
  int x = 0;
  param(&x, "-x X x", "long - 1");
  Argv argv({"-x", "2"});
  int rc = 0;
  const std::string out =
      printed([&] { rc = param_begin(argv.argc(), argv.argv(), "prog", "1.0"); });
  EXPECT_EQ(rc, -1);
  // The whole output is compared, so this error must not be followed by the help text.
  EXPECT_EQ(out, "optrack: PROGAMMING ERROR: Unrecognized data type: long for -x\n");
}

// Repeated flags are accepted and each takes a slot, which lets one declaration fill the table.
// The call after the last slot prints its message and adds nothing.
TEST_F(DeclareTest, TooManyParameters) {
  int x = 0;
  for (int k = 0; k < kOptrackMaxParams; ++k) param(&x, "-x X x", "int - 1");
  EXPECT_EQ(printed([&] { param(&x, "-y Y y", "int - 1"); }),
            "optrack: PROGRAMMING ERROR: too many parameters defined\n");
  EXPECT_EQ(optrack_state().params.size(), static_cast<std::size_t>(kOptrackMaxParams));
}

}  // namespace
