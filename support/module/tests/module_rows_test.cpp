// The parameter rows of the kit: a module declared only from the kit's
// header (toymod) run through namelist, options, echo, usage and its work
// step, and the echo lines the rows can print.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/module/module_params.h"
#include "support/module/module_steps.h"
#include "support/module/tests/toy_module.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

// Checks parameter rows by two routes: whole runs of toymod_main, whose exit code and captured
// stdout are compared with text written out here, and direct calls of the row functions on small
// local structs. In the direct tests constexpr rows point at struct fields, module_records binds
// an instance by pointer, and the calls then read or write that instance. Where a call takes the
// whole set of rows, make_param_table turns the array into a table first. Captures share the
// process's stdout, so each is closed before another starts.
struct ToyRun {
  int exit_code;
  std::string out;
};

ToyRun run_toymod(std::vector<std::string> args) {
  // The name goes in before any pointer is taken, because an insert moves the strings and would
  // leave argv pointing at old storage.
  args.insert(args.begin(), "toymod");
  std::vector<char*> argv;
  // argv needs writable char pointers, so they point into the by-value copy of the arguments,
  // which lives until the run is over.
  for (std::string& a : args) argv.push_back(&a[0]);
  testing::internal::CaptureStdout();
  const int code = toymod_main(static_cast<int>(argv.size()), argv.data());
  return ToyRun{code, testing::internal::GetCapturedStdout()};
}

// Compared in two ways: as part of a failed run's output, directly after the error text, and as
// the whole output of toymod_usage.
const std::string kUsage =
    "Usage:\n\n"
    "Required arguments:\n"
    "-n\tnamelist filename\n"
    "-i\tlist of input frames\n"
    "Optional arguments:\n"
    "-s\tscale of every value\n"
    "-c\tnumber of passes\n"
    "-v\tputs the code in verbose mode\n\n";

// Namelist first, options over it, then the echo of what the work sees.
TEST(ToyModule, NamelistThenOptionsThenEcho) {
  skyweave::synth::TempDir dir;
  const std::string nl = dir.file("toy.nl");
  // COUNT is given here as 3.9 and again as -c 7 on the command line, so the 7 in the echo shows
  // that the option wins. SCALE has no option in this run and keeps its 2.5.
  skyweave::synth::write_text_file(
      nl, skyweave::synth::pipeline_namelist("TOYMODIN", {{"IMAGE_FNAMES_IN", "'frames.lst'"},
                                                          {"SCALE", "2.5"},
                                                          {"COUNT", "3.9"},
                                                          {"verbose", "1"},
                                                          {"Comment", "'x'"}}));
  const ToyRun r = run_toymod({"-n", nl, "-c", "7"});
  EXPECT_EQ(r.exit_code, 0);
  const std::string p = "toymod_parse_args: ";
  // One unbroken block, so nothing may be printed between the namelist line, the echo and the work
  // step's line. The same scale appears as 2.500000 in the echo and as 2.5 in the work line. The
  // Comment key adds no line of its own.
  const std::string expected =
      "toymod_parse_namelist: Namelist File = \t" + nl + "\n" + p + "Input Namelist File = \t" +
      nl + "\n" + p + "Input Image List = \tframes.lst\n" + p + "Scale = 2.500000\n" + p +
      "Count = 7\n" + p + "I_Verbose = 1\n" + "toymod: frames.lst, 7 passes of 2.5\n";
  EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("toymod_exit: Memory Deallocated.\nexit code 0\n"), std::string::npos);
}

// Each text in shown is searched for on its own, so a row fixes what is printed but not the order
// of its texts.
struct ToyRow {
  std::vector<std::string> args;
  int exit_code;
  std::vector<std::string> shown;
};

TEST(ToyModule, DefaultsCodesAndUsage) {
  const std::string kMissing = "Error in command line arguments; required input not complete.\n\n";
  // Exit code 64 goes with missing or bad arguments, 0 with a finished run. An unknown option such
  // as -q is reported and still ends in 0, and -cx is taken as -c, giving 2 passes. A count of 0
  // parses but fails later, so its row expects both the parameter message and the COMPUTE_RESULTS
  // function.
  const std::vector<ToyRow> rows = {
      // The defaults reach the work step.
      {{"-i", "a.lst"}, 0, {"toymod: a.lst, 4 passes of 1.5\n"}},
      {{"-i", "a.lst", "-s", "0.5", "-cx", "2"}, 0, {"toymod: a.lst, 2 passes of 0.5\n"}},
      {{}, 64, {kMissing + kUsage, "toymod Error Message      0x0014: REQ_ARGS_INCOMP.\n"}},
      {{"-s", "2"}, 64, {kMissing + kUsage, "0x0020: PARSE_ARGS.\n"}},
      // A value option without its value: the step goes on, the work does not.
      {{"-i", "a.lst", "-c"},
       64,
       {"parse_args: command line syntax error\n" + kUsage,
        "toymod Error Message      0x0018: CL_ARGS_INCRT.\n"}},
      {{"-i", "a.lst", "-c", "0"}, 64, {"0x0019: INCRT_PARAMS.\n", "0x0011: COMPUTE_RESULTS.\n"}},
      {{"-i", "a.lst", "-q"}, 0, {"toymod_parse_args: unknown argument\n"}},
  };
  for (const ToyRow& row : rows) {
    const ToyRun r = run_toymod(row.args);
    // back() on an empty vector is undefined, so the row without arguments gets a label of its
    // own.
    SCOPED_TRACE(row.args.empty() ? "no argument" : row.args.back());
    EXPECT_EQ(r.exit_code, row.exit_code) << r.out;
    for (const std::string& s : row.shown) EXPECT_NE(r.out.find(s), std::string::npos) << r.out;
  }
  testing::internal::CaptureStdout();
  toymod_usage();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kUsage);
}

// Every kind of echo line, over two states of one record.
struct Echoed {
  char name[16];
  int mode;
  int flag;
  float a, b;
  double d;
};

using P = ModuleParam;
// The number given to echo sets the printing order, not the place in the table: MODE (1) comes out
// before NAME (3), though NAME is the first row. A and D both have 2 and come out in table order.
constexpr ModuleParam kEchoRows[] = {
    P::value("NAME", "-name", module_field<&Echoed::name>)
        .echo(3, "Name = \t%s, %d long\n")
        .echo_length()
        .echo_if_named(),
    P::value("MODE", "-m", module_field<&Echoed::mode>).echo(1, "Mode %d\n"),
    P::value("A", "-a", module_field<&Echoed::a>)
        .echo(2, "Size = %f  %.2f\n")
        .echo_also(module_field<&Echoed::b>),
    P::value("D", "-d", module_field<&Echoed::d>)
        .echo(2, "D %g%%\n")
        .echo_if(module_field<&Echoed::mode>, 2),
    P::flag("FLAG", "-f", module_field<&Echoed::flag>)
        .echo(4, "Flag ON\n")
        .echo_if_set(module_field<&Echoed::flag>),
    // A conversion takes the value in the type its letter asks for.
    P::value("B", "-b", module_field<&Echoed::b>).echo(5, "as int %d, as text [%s]\n"),
};

struct EchoCase {
  Echoed record;
  std::string expected;
};

TEST(ModuleRows, EchoLines) {
  ModuleSpec spec;
  spec.prefix = "x";
  spec.params = make_param_table(kEchoRows);
  // The first record has an empty name, mode 1 and flag 0, so the NAME, D and FLAG lines drop out.
  // The second meets all three conditions: the name has 3 characters, mode equals the 2 that D
  // asks for, and flag is set. In the last row 7.75 prints as 7 under %d and as empty text under
  // %s.
  const std::vector<EchoCase> cases = {
      {{"", 1, 0, 1.5f, 0.25f, 3.0},
       "x_parse_args: Mode 1\n"
       "x_parse_args: Size = 1.500000  0.25\n"
       "x_parse_args: as int 0, as text []\n"},
      {{"abc", 2, 1, 1.5f, 7.75f, 3.0},
       "x_parse_args: Mode 2\n"
       "x_parse_args: Size = 1.500000  7.75\n"
       "x_parse_args: D 3%\n"
       "x_parse_args: Name = \tabc, 3 long\n"
       "x_parse_args: Flag ON\n"
       "x_parse_args: as int 7, as text []\n"},
  };
  // Each case is copied because the vector is const and the record is bound through a pointer to a
  // non-const struct.
  for (EchoCase c : cases) {
    testing::internal::CaptureStdout();
    module_print_echo(spec, module_records(&c.record));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
  }
}

// Rows that name what the module does not bind are its fault, never a
// silent skip.
TEST(ModuleRows, FaultsOfTheModuleAreLoud) {
  ModuleSpec spec;
  spec.params = make_param_table(kEchoRows);
  ModuleStatus status;
  // The rows point at fields of Echoed while only a ModuleStatus is bound, so no record here holds
  // the fields they name.
  EXPECT_THROW(module_set_defaults(spec.params, module_records(&status)), std::logic_error);
  std::vector<std::string> words = {"x", "-n", "a.nl"};
  std::vector<char*> argv = {&words[0][0], &words[1][0], &words[2][0]};
  Echoed record{};
  // Now the right record is bound and -n has its value, yet the call must still throw: the spec
  // was given its params and nothing else.
  EXPECT_THROW(module_read_namelist(spec, module_records(&record), 3, argv.data(), &status),
               std::logic_error);
  ModuleArgs args;
  args.params = spec.params;
  // One zeroed entry for each row, meaning no option was taken. A known option then answers false,
  // while -zz, which no row has, throws.
  args.taken.assign(spec.params.count, 0);
  EXPECT_FALSE(args.seen("-m"));
  EXPECT_THROW(args.seen("-zz"), std::logic_error);
}

// Ranges, as the modules that check them read them, at and around their
// bounds.
TEST(ModuleRows, RangesHoldTheirBounds) {
  struct Ranged {
    double x;
  };
  // The limit calls return a changed copy, so plain itself stays without a range and can start
  // each case afresh.
  constexpr ModuleParam plain = P::value("X", "-x", module_field<&Ranged::x>);
  // range includes both of its ends and at_least includes its bound, but above leaves its bound
  // out: 0.0 passes at_least(0) and fails above(0). The values of 1e-9 to either side catch a
  // comparison that is wrong only near the bound.
  const struct {
    ModuleParam row;
    double value;
    bool inside;
  } cases[] = {
      {plain, -1e300, true},
      {plain.range(0, 1, "m"), 0.0, true},
      {plain.range(0, 1, "m"), 1.0, true},
      {plain.range(0, 1, "m"), -1e-9, false},
      {plain.range(0, 1, "m"), 1.000001, false},
      {plain.at_least(0, "m"), 0.0, true},
      {plain.at_least(0, "m"), -1e-9, false},
      {plain.above(0, "m"), 0.0, false},
      {plain.above(0, "m"), 1e-9, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(module_in_range(c.row, c.value), c.inside) << c.value;
    // The flag and the kind state the same fact twice, so they must agree for the row without
    // limits as well.
    EXPECT_EQ(c.row.has_range, c.row.range_kind != ParamRange::kNone);
  }
}

// A std::string field takes its default and echoes like text; the kit's
// own readers, which write char arrays, refuse it.
TEST(ModuleRows, StringFieldsForModulesWithReadersOfTheirOwn) {
  struct Named {
    std::string log = "kept";
    std::string out;
  };
  constexpr ModuleParam rows[] = {
      P::value("LOG", "-l", module_field<&Named::log>).echo("Log = %s\n"),
      P::value("OUT", "-o", module_field<&Named::out>).initially("out.fits").output_name(),
  };
  const ModuleParams table = make_param_table(rows);
  Named named;
  const ModuleRecords records = module_records(&named);
  module_set_defaults(table, records);
  // LOG has no initially(), so setting the defaults must leave the struct's own value in place.
  // OUT has one, and its empty field is filled.
  EXPECT_EQ(named.log, "kept");
  EXPECT_EQ(named.out, "out.fits");
  testing::internal::CaptureStdout();
  // This call prints a single row under the prefix it is handed, so no ModuleSpec is needed.
  module_print_echo_line("y: ", rows[0], records);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "y: Log = kept\n");
  std::vector<int> seen;
  EXPECT_THROW(module_namelist_keys(table, records), std::logic_error);
  EXPECT_THROW(module_option_rules(table, records, &seen), std::logic_error);
}

// The store of the modules with readers of their own: each type as its
// row reads it, a namelist real truncated only for a kTruncated row, and
// the "given" flag.
TEST(ModuleRows, StoreValueConvertsByTheRow) {
  struct Stored {
    char code[4];
    std::string name;
    int plain, cut, given;
    float f;
    double d;
  };
  constexpr ModuleParam rows[] = {
      P::value("CODE", "-c", module_field<&Stored::code>),
      P::value("NAME", "-n", module_field<&Stored::name>).marks(module_field<&Stored::given>),
      P::value("PLAIN", "-p", module_field<&Stored::plain>),
      P::truncated("CUT", "-t", module_field<&Stored::cut>),
      P::value("F", "-f", module_field<&Stored::f>),
      P::value("D", "-d", module_field<&Stored::d>),
  };
  // Value-initialised so that given starts at 0 and the later checks can see it change.
  Stored s{};
  const ModuleRecords records = module_records(&s);
  // The last argument tells a namelist value (true) from an option's value (false). The field
  // holds 4 chars, so abcdef is cut to abc plus the closing null.
  module_store_value(rows[0], records, "abcdef", true);
  // A plain int row reads the leading digits, so 1e2 gives 1 even from a namelist.
  module_store_value(rows[2], records, "1e2", true);
  // Truncation goes toward zero: -2.9 becomes -2, where rounding down would give -3.
  module_store_value(rows[3], records, "-2.9", true);
  module_store_value(rows[4], records, "0.25x", false);
  module_store_value(rows[5], records, "1e3", false);
  EXPECT_EQ(std::string(s.code), "abc");
  // Checked before NAME is stored, to show that storing the other rows leaves the flag alone.
  EXPECT_EQ(s.given, 0);
  module_store_value(rows[1], records, "a b", false);
  EXPECT_EQ(s.name, "a b");
  EXPECT_EQ(s.given, 1);
  EXPECT_EQ(s.plain, 1);
  EXPECT_EQ(s.cut, -2);
  module_store_value(rows[3], records, "7.9", false);  // an option's value: atoi
  EXPECT_EQ(s.cut, 7);
  // This value tells the two readings apart: taken as a real it is 100, while atoi would stop at
  // the e and give 1.
  module_store_value(rows[3], records, "1e2", true);
  EXPECT_EQ(s.cut, 100);
  // 0.25 is exact in binary, so plain equality holds. The trailing x in the input was ignored.
  EXPECT_EQ(s.f, 0.25f);
  EXPECT_EQ(s.d, 1000.0);
}

}  // namespace
