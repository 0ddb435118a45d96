// The pipeline-module kit on a small test module: run chain, namelist
// section, option rules, list files, naming and the policy switches.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/module/module_args.h"
#include "support/module/module_lists.h"
#include "support/module/module_namelist.h"
#include "support/module/module_naming.h"
#include "support/module/module_numbers.h"
#include "support/module/module_run.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

// 0x1F is here so that a failure in OUTPUT decodes to a name.
const CodeName kFns[] = {{0x1C, "NAMELIST"}, {0x1F, "OUTPUT"}, {0x20, "PARSE_ARGS"}};
// Few rows on purpose of use: a message such as 0x69 finds none and must come out as "Unknown
// error".
const CodeName kMsgs[] = {{0x12, "COULDNOTREAD"}, {0x14, "REQ_ARGS_INCOMP"}};

// Each call returns a new spec with unset policies at their defaults, so a test can switch one
// policy without affecting the others.
ModuleSpec toy_spec() {
  ModuleSpec s;
  s.prefix = "toy";
  s.banner_name = "TOY";
  s.version = 1.0;
  s.section = "&TOYIN";
  s.functions = make_code_table(kFns, "Unknown function.");
  s.messages = make_code_table(kMsgs, "Unknown error");
  return s;
}

// Codes the stub steps leave behind, with the trace and result expected from them. In
// first_work_code, 0 means that w1 succeeds and w2 may follow.
struct ChainCase {
  int namelist_code, args_code, first_work_code;
  std::string calls;  // steps run, in order
  int final_code;
};

// Each stub step appends its own letter to one string, so a single comparison checks both which
// steps ran and in what order.
TEST(ModuleKit, ChainRunsSetUpAlwaysAndWorkOnlyWhileClean) {
  const std::vector<ChainCase> cases = {
      {0, 0, 0, "i n a w1 w2 h x", 0},
      {0x1C0013, 0x200014, 0, "i n a h x", 0x200014},  // args replaces namelist's code
      {0x1C0012, 0, 0, "i n a h x", 0x1C0012},         // args keeps it when it passes
      {0, 0, 0x060011, "i n a w1 h x", 0x060011},      // later work skipped
  };
  for (const ChainCase& c : cases) {
    std::string calls;
    auto note = [&calls](const char* s) { calls += calls.empty() ? s : std::string(" ") + s; };
    ModuleSteps steps;
    steps.init = [&](ModuleStatus* s) {
      note("i");
      *s = ModuleStatus{};
    };
    steps.parse_namelist = [&](ModuleStatus* s) {
      note("n");
      // This assigns the code outright, even when it is 0, whereas the argument step writes only a
      // failure. That difference lets 0x1C0012 survive passing arguments in the third case, while
      // 0x200014 replaces 0x1C0013 in the second.
      s->code = c.namelist_code;
    };
    steps.parse_args = [&](ModuleStatus* s) {
      note("a");
      if (c.args_code != 0) s->code = c.args_code;
    };
    steps.work = {[&](ModuleStatus* s) {
                    note("w1");
                    s->code = c.first_work_code;
                  },
                  [&](ModuleStatus*) { note("w2"); }};
    steps.error_handler = [&](ModuleStatus*) { note("h"); };
    steps.exit_step = [&](ModuleStatus*) { note("x"); };
    // Both values start non-zero as leftovers from before the run; init resets them ahead of the
    // other steps.
    ModuleStatus status{7, 7};
    EXPECT_EQ(module_run_chain(steps, &status), c.final_code);
    EXPECT_EQ(calls, c.calls);
  }
}

// Memory exhaustion inside a step (an allocation that fails, or a size no
// container can hold) ends the work with MALLOC_FAILED of EXEC; the error
// report and the exit still run and nothing escapes the chain.
TEST(ModuleKit, ChainTurnsMemoryExhaustionIntoMallocFailed) {
  // One entry for each exception type that run_step catches. Asking a vector for one element more
  // than max_size() raises std::length_error before any memory is requested.
  const std::vector<std::function<void()>> throws = {
      [] { throw std::bad_alloc(); },
      [] { std::vector<double>(std::vector<double>().max_size() + 1); },
  };
  for (const auto& fail : throws) {
    std::string calls;
    // init and both parse steps stay empty here, and run_step passes over an empty step, so the
    // default status reaches the first work step unchanged.
    ModuleSteps steps;
    steps.work = {[&](ModuleStatus*) {
                    calls += "w1 ";
                    fail();
                  },
                  [&](ModuleStatus*) { calls += "w2 "; }};
    steps.error_handler = [&](ModuleStatus*) { calls += "h "; };
    steps.exit_step = [&](ModuleStatus*) { calls += "x"; };
    ModuleStatus status;
    testing::internal::CaptureStdout();
    // 0x010071 is function 0x01 (EXEC) in the upper half and message 0x71 (MALLOC_FAILED) in the
    // lower, put together by run_step and not by the failing step.
    EXPECT_EQ(module_run_chain(steps, &status), 0x010071);
    // The stub handler prints nothing, so the line from run_step must be the whole output, printed
    // once.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in allocating memory\n");
    EXPECT_EQ(calls, "w1 h x");
  }
}

// The code 0x1F1069 splits into function 0x1F and message 0x1069. With the FITS flag 0x1000 taken
// off, the message shows as 0x0069; with stripping off it shows as 0x1069. The first call relies
// on stripping being the default in a new spec.
TEST(ModuleKit, HandlerAndExitPolicies) {
  ModuleSpec spec = toy_spec();
  ModuleStatus status{0x1F1069, 0};
  testing::internal::CaptureStdout();
  module_error_handler(spec, &status);
  spec.handler_strips_fits_flag = false;
  module_error_handler(spec, &status);
  std::string out = testing::internal::GetCapturedStdout();
  // The expected text stops at "Time = " because the processor time differs from run to run.
  EXPECT_NE(out.find("toy Error Message      0x0069: Unknown error.\n"
                     "toy Error in Function  0x001f: OUTPUT.\nTime = "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("toy Error Message      0x1069: Unknown error.\n"), std::string::npos);

  // kStatusCode has to be tried first: kSixtyFour overwrites the code with 64, and the original
  // value would be gone.
  spec.exit_policy = ExitPolicy::kStatusCode;
  module_finish_exit(spec, &status);
  EXPECT_EQ(status.code, 0x1F1069);
  spec.exit_policy = ExitPolicy::kSixtyFour;
  module_finish_exit(spec, &status);
  EXPECT_EQ(status.code, 64);
}

// start is the offset just past the marker, where the section's items begin. A compare_length of 0
// leaves the comparison at the marker's own length.
struct SectionCase {
  std::string text;
  std::size_t compare_length;
  long start;  // -1: missing
};

// In "x &OTHER &TOYIN a" the marker begins at offset 9 and has 6 characters, which gives 15. The
// last case compares only 4 characters, yet its start is still 6: the search steps over the full
// marker length, not the compared length.
TEST(ModuleKit, SectionSearch) {
  const std::vector<SectionCase> cases = {
      {"&TOYIN\n a = 1,", 0, 6}, {"x &OTHER &TOYIN a", 0, 15},
      {"&TOYINX b", 0, 6},    // a longer word that begins with the marker
      {"&TOYIN", 0, -1},      // marker in the last characters
      {"&toyin\n a", 0, -1},  // case-sensitive
      {"no marker", 0, -1},      {"&TOY", 0, -1},
      {"&TOYINX b", 7, -1},  // compared over more than the marker: exact word only
      {"&TOYIX b", 4, 6},    // compared over fewer: "&TOY" suffices
  };
  for (const SectionCase& c : cases) {
    ModuleSpec spec = toy_spec();
    spec.section_compare_length = c.compare_length;
    // The text's size is passed beside the pointer, so the result is checked against an explicit
    // length.
    EXPECT_EQ(module_find_section(spec, spec.section, c.text.c_str(), c.text.size()), c.start)
        << c.text;
  }
}

// The test library's namelists are read back whole, last item included.
TEST(ModuleKit, WrittenNamelistReadsBackThroughTheKit) {
  // The directory object must outlive the parse, since the namelist file is written into it.
  skyweave::synth::TempDir dir;
  const std::string path = dir.file("toy.nl");
  skyweave::synth::write_text_file(
      path, skyweave::synth::pipeline_namelist("TOYIN", {{"NAME", "'it''s here'"},
                                                         {"Comment", "'x'"},
                                                         {"N", "12"},
                                                         {"R", "2.5"},
                                                         {"T", "7.9"},
                                                         {"verbose", "1"}}));
  char name[256] = "", nl[256];
  int n = 0, t = 0, n_given = 0;
  double r = 0;
  ModuleStatus status;
  // One key for each conversion under test. The doubled quote in 'it''s here' must come back as a
  // single one, 7.9 under kTruncInt becomes 7, and n_given records that N was present. The ignored
  // key needs no target, hence its null pointer.
  std::vector<NamelistKey> keys = {
      {"NAME", KeyConversion::kString, name, sizeof name},
      {"N", KeyConversion::kInt, &n, 0, &n_given},
      {"R", KeyConversion::kDouble, &r},
      {"T", KeyConversion::kTruncInt, &t},
      {"verbose", KeyConversion::kInt, &status.verbose},
      {"Comment", KeyConversion::kIgnore, nullptr},
  };
  // argv needs writable characters, so the path is copied, and the copy must stay alive while argv
  // points into it. The const original is kept for the expected output.
  std::string nl_path = path;
  std::vector<char*> argv = {const_cast<char*>("toy"), const_cast<char*>("-n"), &nl_path[0]};
  testing::internal::CaptureStdout();
  module_parse_namelist(toy_spec(), 3, argv.data(), keys, nl, sizeof nl, &status);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status.code, 0);
  EXPECT_STREQ(name, "it's here");
  EXPECT_EQ(n, 12);
  EXPECT_EQ(n_given, 1);
  EXPECT_DOUBLE_EQ(r, 2.5);
  EXPECT_EQ(t, 7);
  EXPECT_EQ(status.verbose, 1);
  // The whole output is compared: one line, with a tab before the path. Setting verbose through
  // the namelist itself adds nothing to it.
  EXPECT_EQ(out, "toy_parse_namelist: Namelist File = \t" + path + "\n");

  // The writer refuses values holding a comma or an ampersand, even when the comma stands inside
  // quotes. Test data for this kit therefore has to do without both.
  EXPECT_THROW(skyweave::synth::pipeline_namelist("TOYIN", {{"A", "'x,y'"}}),
               std::invalid_argument);
  EXPECT_THROW(skyweave::synth::pipeline_namelist("TOYIN", {{"A", "a&b"}}), std::invalid_argument);
}

// A number key whose value has no leading number ends the step with the
// read error (0x12) and names the key; the leading-number reading stays.
TEST(ModuleKit, NamelistNumbersThatDoNotParseAreRefused) {
  // n is the expected target value; it starts at 0, so the refused row also shows that a bad value
  // leaves the target alone.
  struct Case {
    const char* value;
    int code;
    int n;
    std::string printed;
  };
  const Case cases[] = {
      {"abc", 0x12, 0, "toy_parse_namelist: value of N is not a number: abc\n"},
      {"3.5", 0, 3, ""},
      {"12 ", 0, 12, ""},
  };
  for (const Case& c : cases) {
    skyweave::synth::TempDir dir;
    std::string path = dir.file("toy.nl");
    skyweave::synth::write_text_file(path,
                                     skyweave::synth::pipeline_namelist("TOYIN", {{"N", c.value}}));
    char nl[256];
    int n = 0;
    ModuleStatus status;
    std::vector<NamelistKey> keys = {{"N", KeyConversion::kInt, &n}};
    std::vector<char*> argv = {const_cast<char*>("toy"), const_cast<char*>("-n"), &path[0]};
    testing::internal::CaptureStdout();
    module_parse_namelist(toy_spec(), 3, argv.data(), keys, nl, sizeof nl, &status);
    const std::string out = testing::internal::GetCapturedStdout();
    SCOPED_TRACE(c.value);
    // Only the message half is compared, so the function half does not matter here; 0x12 is
    // COULDNOTREAD in kMsgs.
    EXPECT_EQ(status.code & 0xffff, c.code);
    EXPECT_EQ(n, c.n);
    // An empty expected text is found at position 0, so this line checks the message of the
    // refused value and leaves the other rows to the code and number checks.
    EXPECT_NE(out.find(c.printed), std::string::npos) << out;
  }
}

// The number fields hold the targets after the scan. They start at 0, so a 0 beside a syntax error
// means that nothing was stored.
struct ScanCase {
  std::vector<std::string> args;
  bool syntax_error;
  std::string printed;
  std::string text;  // -s / -se value afterwards
  int number, pair_x, pair_y, flag, toggled;
};

// An unknown letter and an unknown variant differ: "-q" prints a message but is no syntax error,
// while "-pq" shares its letter with "-pa", matches no rule, and is a silent syntax error. A pair
// is stored one number at a time, so "-pair 3" leaves x at 3 although the option fails.
TEST(ModuleKit, OptionRules) {
  // 300 characters cannot fit the 256-byte target; the value must be refused as a syntax error
  // with the text left empty, not cut short.
  const std::string too_long(300, 'z');
  const std::vector<ScanCase> cases = {
      {{"-s", "abc", "-k", "5"}, false, "", "abc", 5, 0, 0, 0, 0},
      {{"-kx", "9"}, false, "", "", 9, 0, 0, 0, 0},   // prefix: only "-k" looked at
      {{"-se", "v"}, false, "", "v", 0, 0, 0, 0, 0},  // exact rule "-se" before prefix "-s"
      {{"-sq", "v"}, false, "", "v", 0, 0, 0, 0, 0},  // "-s" prefix takes it
      {{"-fx"}, false, "", "", 0, 0, 0, 1, 0},        // switch ignores extra letters
      {{"-q"}, false, "toy_parse_args: unknown argument\n", "", 0, 0, 0, 0, 0},
      {{"-pq", "3"}, true, "", "", 0, 0, 0, 0, 0},  // known 'p', unknown variant
      {{"stray"}, true, "", "", 0, 0, 0, 0, 0},
      {{"-k"}, true, "", "", 0, 0, 0, 0, 0},
      {{"-k", "abc"},
       true,
       "toy_parse_args: value of -k is not a number: abc\n",
       "",
       0,
       0,
       0,
       0,
       0},                                            // no number: refused, unchanged
      {{"-k", "3.5"}, false, "", "", 3, 0, 0, 0, 0},  // the leading number
      {{"-pair", "3", "y"},
       true,
       "toy_parse_args: value of -pa is not a number: y\n",
       "",
       0,
       3,
       0,
       0,
       0},
      {{"-pair", "3"}, true, "", "", 0, 3, 0, 0, 0},  // x read, y missing
      {{"-pair", "3", "4"}, false, "", "", 0, 3, 4, 0, 0},
      {{"-v", "-v", "-v"}, false, "", "", 0, 0, 0, 0, 1},
      {{"-s", too_long}, true, "", "", 0, 0, 0, 0, 0},
      {{"-u", "x", "-k", "2"}, false, "toy_parse_args: unknown argument\n", "", 2, 0, 0, 0, 0},
  };
  for (const ScanCase& c : cases) {
    char text[256] = "";
    int number = 0, x = 0, y = 0, flag = 0, toggled = 0;
    // "-se" and "-s" write to the same buffer. "-u" takes its value along: if "x" were left over,
    // it would be a syntax error like "stray", and the "-k 2" after it shows that the scan goes
    // on. Three "-v" toggle 0 to 1, back to 0 and to 1 again.
    std::vector<OptionRule> rules = {
        {"-se", OptionMatch::kExact, OptionValue::kString, text, sizeof text},
        {"-s", OptionMatch::kPrefix, OptionValue::kString, text, sizeof text},
        {"-k", OptionMatch::kPrefix, OptionValue::kInt, &number},
        {"-f", OptionMatch::kPrefix, OptionValue::kSwitch, &flag},
        {"-pa", OptionMatch::kPrefix, OptionValue::kIntPair, &x, 0, &y},
        {"-u", OptionMatch::kPrefix, OptionValue::kUnknownConsume},
        {"-v", OptionMatch::kPrefix, OptionValue::kToggle, &toggled},
    };
    // The strings own the characters that argv points into, so the list must be complete before a
    // pointer is taken; adding a word later could move them. The first word fills the program-name
    // place.
    std::vector<std::string> words = {"toy"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    testing::internal::CaptureStdout();
    ArgsScan scan = module_scan_args(toy_spec(), static_cast<int>(argv.size()), argv.data(), rules);
    std::string out = testing::internal::GetCapturedStdout();
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(scan.syntax_error, c.syntax_error);
    EXPECT_EQ(out, c.printed);
    EXPECT_STREQ(text, c.text.c_str());
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(x, c.pair_x);
    EXPECT_EQ(y, c.pair_y);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(toggled, c.toggled);
  }
}

// Options told by their length ("-b" .. "-box": a switch) and by a later
// character (a longer "-b..." by its fifth character).
TEST(ModuleKit, LengthAndLaterCharacterRules) {
  // flag, x and m are the targets of the three rules, so each row shows which rule took the word
  // and that the other two stayed untouched.
  struct Case {
    std::vector<std::string> args;
    bool syntax_error;
    int flag, x, m;
  };
  const std::vector<Case> cases = {
      {{"-b"}, false, 1, 0, 0},         {{"-bo"}, false, 1, 0, 0},
      {{"-bzz"}, false, 1, 0, 0},       {{"-boxx", "5"}, false, 0, 5, 0},
      {{"-bqqx", "6"}, false, 0, 6, 0}, {{"-boxxy", "7"}, false, 0, 7, 0},
      {{"-boxm", "2"}, false, 0, 0, 2}, {{"-boxq", "5"}, true, 0, 0, 0},
      {{"-boxx"}, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int flag = 0, x = 0, m = 0;
    // "-box" as kAtMost takes a "-b" word of up to 4 characters, whatever follows the b, so "-bzz"
    // is the switch. Longer words go by the character at index 4: "-bqqx" and "-boxxy" both have x
    // there and set x, "-boxm" sets m, and "-boxq" fits no rule and is a syntax error.
    const std::vector<OptionRule> rules = {
        {"-box", OptionMatch::kAtMost, OptionValue::kSwitch, &flag},
        {"-boxx", OptionMatch::kCharAt, OptionValue::kInt, &x},
        {"-boxm", OptionMatch::kCharAt, OptionValue::kInt, &m},
    };
    std::vector<std::string> words = {"toy"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    testing::internal::CaptureStdout();
    const ArgsScan scan =
        module_scan_args(toy_spec(), static_cast<int>(argv.size()), argv.data(), rules);
    // The output must be empty in every row, including the two syntax errors: the scan reports
    // those through its result alone.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(scan.syntax_error, c.syntax_error);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(m, c.m);
  }
}

// names is the full expected list; blank lines appear in it as empty strings and are not skipped.
struct ListCase {
  std::string text;
  ListLineEnd line_end;
  std::vector<std::string> names;
};

TEST(ModuleKit, ListLines) {
  // These lengths sit at and beyond the limit of 255. Under the toy spec's default policy the
  // 300-character line is not refused but split into names of 255 and 45 characters.
  const std::string l255(255, 'a'), l300(300, 'b');
  const std::vector<ListCase> cases = {
      {"a.fits\nb.fits\n", ListLineEnd::kStripNewline, {"a.fits", "b.fits"}},
      {"a.fits\nb.fits", ListLineEnd::kStripNewline, {"a.fits", "b.fits"}},
      {"a.fits\n\nb.fits\n", ListLineEnd::kStripNewline, {"a.fits", "", "b.fits"}},
      {"", ListLineEnd::kStripNewline, {}},
      {"\n", ListLineEnd::kStripNewline, {""}},
      {l255 + "\n", ListLineEnd::kStripNewline, {l255}},
      {l300 + "\n", ListLineEnd::kStripNewline, {l300.substr(0, 255), l300.substr(255)}},
      {"a.fits\nb.fits", ListLineEnd::kDropLastChar, {"a.fits", "b.fit"}},
  };
  for (const ListCase& c : cases) {
    ModuleSpec spec = toy_spec();
    // kDropLastChar removes the last character whatever it is. That is the newline on "a.fits",
    // but on the unterminated last line it is a letter, so "b.fits" becomes "b.fit".
    spec.list_line_end = c.line_end;
    EXPECT_EQ(module_names_from_text(spec, c.text), c.names) << c.text.substr(0, 20);
  }
  ModuleStatus status;
  testing::internal::CaptureStdout();
  std::vector<std::string> names;
  EXPECT_FALSE(
      module_read_list(toy_spec(), "/nonexistent/list", ListNames::kInputs, &names, &status));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " get_list : cannot open file: /nonexistent/list\n");
  // The upper half 0x06 names the list step and the lower half 0x11 the failed open. The count
  // check below reports under the same function, with message 0x04.
  EXPECT_EQ(status.code, 0x060011);
  // A separate status, so the code checked below can come only from the count check and not from
  // the failed read.
  ModuleStatus count_status;
  EXPECT_TRUE(module_check_list_count(toy_spec(), 2, 2, &count_status));
  EXPECT_FALSE(module_check_list_count(toy_spec(), 1, 2, &count_status));
  EXPECT_EQ(count_status.code, 0x060004);
}

// Under the refusing policy a line of 256 characters stops the list step
// with COULDNOTREAD and names list and line; 255 characters and an
// unterminated last line are whole names.
TEST(ModuleKit, LongListLinesRefused) {
  skyweave::synth::TempDir dir;
  const std::string path = dir.file("frames.lst");
  ModuleSpec spec = toy_spec();
  spec.long_list_line = LongListLine::kRefuse;
  struct Case {
    std::string text;
    // Lines are counted from 1 and blank ones count too, which puts the 256-character line of the
    // second case at 3.
    std::size_t long_line;  // 0: the list reads
  };
  const std::vector<Case> cases = {
      {"a.fits\n" + std::string(255, 'a') + "\nlast.fits", 0},
      {"a.fits\n\n" + std::string(256, 'b') + "\n", 3},
      {std::string(300, 'c'), 1},
  };
  for (const Case& c : cases) {
    // The text check and the full read run over the same cases, so the line number found here must
    // also be the one in the read's message.
    EXPECT_EQ(module_first_long_line(c.text), c.long_line);
    skyweave::synth::write_text_file(path, c.text);
    ModuleStatus status;
    std::vector<std::string> names;
    testing::internal::CaptureStdout();
    const bool read = module_read_list(spec, path.c_str(), ListNames::kInputs, &names, &status);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(read, c.long_line == 0);
    if (c.long_line == 0) {
      // The last name has no newline after it; finding it here shows that reading went on past the
      // 255-character line and kept the unterminated end.
      EXPECT_EQ(names.back(), "last.fits");
      EXPECT_EQ(status.code, 0);
    } else {
      EXPECT_EQ(status.code, 0x060012);
      EXPECT_EQ(out, "get_flist: line " + std::to_string(c.long_line) + " of list " + path +
                         " is longer than 255 characters\n");
    }
  }
}

// The suffix test is case-sensitive and looks only at the end of the name, so "x.FITS" and
// "x.fits.gz" count as lists, while a bare ".fits" counts as an image.
TEST(ModuleKit, FitsNamesAndOutputNaming) {
  for (const char* single : {"x.fits", "dir.v2/x.fits", ".fits"}) {
    EXPECT_TRUE(module_is_fits_name(single)) << single;
  }
  for (const char* list : {"x.FITS", "x.fits.gz", "xfits", "x.lst", "", "x.fitsx"}) {
    EXPECT_FALSE(module_is_fits_name(list)) << list;
  }
  struct NameCase {
    std::string in, base, dir, file;
  };
  // In each row dir plus file gives back the input, as both split after the last separator of
  // either kind. The base name follows another rule, so for "a/b\c.fits" base and file differ. A
  // path ending in a separator has an empty name.
  const std::vector<NameCase> cases = {
      {"dir/frame_0001.fits", "frame_0001.fits", "dir/", "frame_0001.fits"},
      {"frame.fits", "frame.fits", "", "frame.fits"},
      {"a\\b\\c.fits", "c.fits", "a\\b\\", "c.fits"},
      // '/' decides the base name even when a '\' comes later.
      {"a/b\\c.fits", "b\\c.fits", "a/b\\", "c.fits"},
      {"out/", "", "out/", ""},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(module_base_name(c.in), c.base) << c.in;
    EXPECT_EQ(module_dir_part(c.in), c.dir) << c.in;
    EXPECT_EQ(module_file_part(c.in), c.file) << c.in;
  }
  // Only the last extension is cut off, so dots inside the name survive, and a name without a dot
  // comes back unchanged.
  EXPECT_EQ(module_root_name("frame_0001.v2.fits"), "frame_0001.v2");
  EXPECT_EQ(module_root_name("frame"), "frame");
  EXPECT_FALSE(module_has_extension("frame"));
  // The separator goes between prefix and file name, and the '!' goes in front of the whole path,
  // ahead of the directory.
  EXPECT_EQ(module_fits_create_name(module_output_name("out/interp", "_", "f.fits")),
            "!out/interp_f.fits");
}

// Values beyond the range of int stop at its limits instead of wrapping, NaN becomes 0, and
// fractions are cut toward zero, so -2.9 gives -2. In C++ a plain cast of 1e300 or NaN to int is
// undefined, which is why callers need the checked conversion.
TEST(ModuleKit, NumbersNeverOverflow) {
  EXPECT_EQ(module_atoi(" 42abc"), 42);
  EXPECT_EQ(module_atoi("abc"), 0);
  EXPECT_EQ(module_atoi("99999999999999999999"), std::numeric_limits<int>::max());
  EXPECT_EQ(module_atoi("-99999999999999999999"), std::numeric_limits<int>::min());
  EXPECT_EQ(module_double_to_int(2.9), 2);
  EXPECT_EQ(module_double_to_int(-2.9), -2);
  EXPECT_EQ(module_double_to_int(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(module_double_to_int(std::nan("")), 0);
  int i = 5;
  // module_atoi returns 0 both for "abc" and for a real zero; the scan functions report failure
  // separately and leave the target as it was, here 5.
  EXPECT_FALSE(module_scan_int("x1", &i));
  EXPECT_EQ(i, 5);
  float f = 1.0f;
  EXPECT_TRUE(module_scan_float("0.5e1", &f));
  EXPECT_FLOAT_EQ(f, 5.0f);
}

}  // namespace
