// The status record's message forms, fatal reports and exit status, and the
// environment-variable expansion of paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/object.h"
#include "pixcore/status.h"
#include "pixcore/tests/test_support.h"

using pixcore::object;
using pixcore_test::captured_stdout;
using pixcore_test::literal;

namespace {

// Checks what the shared status record object::Stat prints and whether a report ends the run, how
// variables in paths are expanded, and how an object finds its file name. The report tests are
// tables of calls, each run on a fresh or shared Objects set. At the quiet level a call returns,
// so its output is captured in this process; at the fatal levels it exits, so it runs in a child
// and its exit status is checked too. The parse test sets the static Buffer, Argc and Argv first,
// because Parse takes its input from them.
char const* kImageDescriptor[] = {"Image_Filename", "i", "TSTIMAGE"};

// Objects of one level: one whose file name is known, one whose cell has no
// value (messages name the label) and one without filename cell.
struct Objects {
  explicit Objects(short level)
      : named(kImageDescriptor, level), unnamed(kImageDescriptor, level), cellless(level) {
    // Only this object gets a value. The unnamed one has the same descriptor, so messages fall
    // back on its label Image_Filename.
    named.filename->set_value("frame.fits");
  }
  object named, unnamed, cellless;
};

// One overload of a report or message call. The printed text is the complete output expected with
// verbose on; with verbose off the same call must print nothing.
struct FormRow {
  const char* what;
  std::function<void(pixcore::Status&, Objects&)> call;
  const char* printed;
};

class PixcoreStatusForms : public pixcore_test::PixcoreTest {};

TEST_F(PixcoreStatusForms, NonFatalReportsAndMessagesWithAndWithoutVerbose) {
  // A nonzero code, so the check that Stat.code stays 0 shows that a non-fatal report does not
  // record it.
  const int code = 0x2B0046;
  // The exact spacing is part of the check. An error without extra text leaves two blanks before
  // "in", a plain message only one, and the FITS forms end without a newline. Floating values
  // print with six decimals, so 0.5 appears as 0.500000.
  const std::vector<FormRow> rows = {
      {"error", [&](auto& s, auto& o) { s.PrintErrorMessage(&o.named, "bad", code); }, "TESTTOOL: bad  in frame.fits\n"},
      {"error label", [&](auto& s, auto& o) { s.PrintErrorMessage(&o.unnamed, "bad", code); }, "TESTTOOL: bad  in Image_Filename\n"},
      {"error no cell", [&](auto& s, auto& o) { s.PrintErrorMessage(&o.cellless, "bad", code); }, "TESTTOOL: bad \n"},
      {"error text", [&](auto& s, auto& o) { s.PrintErrorMessage(&o.named, "bad", "x", code); }, "TESTTOOL: bad x in frame.fits\n"},
      {"error text no cell", [&](auto& s, auto& o) { s.PrintErrorMessage(&o.cellless, "bad", "x", code); }, "TESTTOOL: bad x\n"},
      {"fits", [&](auto& s, auto& o) { s.PrintErrorMessage(&o.named, "bad", code, 104); }, "TESTTOOL: bad  in frame.fits\nI_fits_return_status = 104"},
      {"fits no cell", [&](auto& s, auto& o) { s.PrintErrorMessage(&o.cellless, "bad", code, 104); }, "TESTTOOL: bad\nI_fits_return_status = 104"},
      {"fits text", [&](auto& s, auto& o) { s.PrintErrorMessage(&o.named, "bad", "x", code, 104); }, "TESTTOOL: bad  x in frame.fits\nI_fits_return_status = 104"},
      {"fits text no cell", [&](auto& s, auto& o) { s.PrintErrorMessage(&o.cellless, "bad", "x", code, 104); }, "TESTTOOL: bad x\nI_fits_return_status = 104"},
      {"code only", [&](auto& s, auto& o) { s.PrintErrorMessage(&o.named, code); }, ""},
      {"flag 0", [&](auto& s, auto&) { s.PrintErrorMessage(0, "bad", code); }, "TESTTOOL: bad \n"},
      {"message", [&](auto& s, auto& o) { s.PrintMessage(&o.named, "note"); }, "TESTTOOL: note in frame.fits\n"},
      {"message label", [&](auto& s, auto& o) { s.PrintMessage(&o.unnamed, "note"); }, "TESTTOOL: note in Image_Filename\n"},
      {"message no cell", [&](auto& s, auto& o) { s.PrintMessage(&o.cellless, "note"); }, "TESTTOOL: note \n"},
      {"message text", [&](auto& s, auto& o) { s.PrintMessage(&o.named, "note", "t"); }, "TESTTOOL: note t in frame.fits\n"},
      {"message int", [&](auto& s, auto& o) { s.PrintMessage(&o.named, "note", 7); }, "TESTTOOL: note 7 in frame.fits\n"},
      {"message float", [&](auto& s, auto& o) { s.PrintMessage(&o.cellless, "note", 0.5); }, "TESTTOOL: note 0.500000\n"},
      {"bare", [&](auto& s, auto&) { s.PrintMessage("note"); }, "TESTTOOL: note \n"},
      {"bare text", [&](auto& s, auto&) { s.PrintMessage("note", "t"); }, "TESTTOOL: note t\n"},
      {"bare int", [&](auto& s, auto&) { s.PrintMessage("note", -2); }, "TESTTOOL: note -2\n"},
      {"bare float", [&](auto& s, auto&) { s.PrintMessage("note", 1.25f); }, "TESTTOOL: note 1.250000\n"},
  };
  // At this level every report returns, so one set of objects serves all rows and both verbose
  // settings.
  Objects quiet(pixcore::kOptionalQuiet);
  pixcore::Status& stat = object::Stat;
  for (int verbose : {0, 1}) {
    for (const auto& row : rows) {
      // Set again before each call, so that no row depends on what an earlier one left in the
      // shared record.
      stat.verbose = verbose;
      const std::string out = captured_stdout([&] { row.call(stat, quiet); });
      EXPECT_EQ(out, verbose ? row.printed : "") << row.what << ", verbose " << verbose;
      EXPECT_EQ(stat.code, 0u) << row.what;
    }
  }
}

TEST_F(PixcoreStatusForms, VeryVerboseImpliesVerbose) {
  // The command line holds no separate -v; the single word -vv has to switch on both flags.
  pixcore_test::Argv argv({"tool", "-vv", "-d"});
  object::Stat.Parse(argv.argc(), argv.argv());
  EXPECT_EQ(object::Stat.verbose, 1);
  EXPECT_EQ(object::Stat.very_verbose, 1);
  EXPECT_EQ(object::Stat.debug, 1);
}

// A required object normally makes an error report end the run, but code 0 lets it return. That is
// why this call can run in the test process itself. The report holds more than the two lines
// searched for, so they are looked up rather than compared whole.
TEST_F(PixcoreStatusForms, FatalReportWithCodeZeroReturns) {
  Objects required(pixcore::kRequired);
  const std::string out =
      captured_stdout([&] { object::Stat.PrintErrorMessage(&required.named, "odd", 0); });
  EXPECT_NE(out.find("ERROR: TESTTOOL: odd  in frame.fits\n"), std::string::npos);
  EXPECT_NE(out.find("Ran testtool Program : Status Message: 0x0000\n"), std::string::npos);
  EXPECT_EQ(object::Stat.code, 0u);
}

// Like FormRow, but printed is only a fragment of the report, and exit_status is what the process
// must end with.
struct FatalRow {
  const char* what;
  std::function<void(pixcore::Status&, Objects&)> call;
  const char* printed;
  int exit_status;
};

class PixcoreStatusFatal : public pixcore_test::PixcoreTest {};

TEST_F(PixcoreStatusFatal, FatalFormsEndTheRunWithTheCode) {
  // The exit status is the low byte of the code: 0x250057 ends with 0x57, which is 87. The FITS
  // forms pass a code whose low byte is zero together with the FITS status, and end with that
  // status, 104. A low byte of zero without a FITS status becomes 255.
  const std::vector<FatalRow> rows = {
      {"error", [](auto& s, auto& o) { s.PrintErrorMessage(&o.named, "bad", 0x250057); }, "ERROR: TESTTOOL: bad  in frame.fits\n", 0x57},
      {"error label", [](auto& s, auto& o) { s.PrintErrorMessage(&o.unnamed, "bad", 0x250057); }, "ERROR: TESTTOOL: bad  in Image_Filename\n", 0x57},
      {"error no cell", [](auto& s, auto& o) { s.PrintErrorMessage(&o.cellless, "bad", 0x2F0049); }, "ERROR: TESTTOOL: bad \n", 0x49},
      {"text", [](auto& s, auto& o) { s.PrintErrorMessage(&o.named, "bad", "x", 0xB0046); }, "ERROR: TESTTOOL: bad x in frame.fits\n", 0x46},
      {"text no cell", [](auto& s, auto& o) { s.PrintErrorMessage(&o.cellless, "bad", "x", 0xB0046); }, "ERROR: TESTTOOL: bad x\n", 0x46},
      {"fits", [](auto& s, auto& o) { s.PrintErrorMessage(&o.named, "bad", 0x1E1000, 104); }, "ERROR: TESTTOOL: bad  in frame.fits\n", 104},
      {"fits no cell", [](auto& s, auto& o) { s.PrintErrorMessage(&o.cellless, "bad", 0x1E1000, 104); }, "ERROR: TESTTOOL: bad \n", 104},
      {"fits text", [](auto& s, auto& o) { s.PrintErrorMessage(&o.named, "bad", "x", 0x1E1000, 104); }, "ERROR: TESTTOOL: bad  x in frame.fits\n", 104},
      {"fits text no cell", [](auto& s, auto& o) { s.PrintErrorMessage(&o.cellless, "bad", "x", 0x1E1000, 104); }, "ERROR: TESTTOOL: bad x\n", 104},
      {"code only", [](auto& s, auto& o) { s.PrintErrorMessage(&o.named, 0x1C004B); }, "Program : Status Message: 0x004b\n", 0x4B},
      {"flag", [](auto& s, auto&) { s.PrintErrorMessage(1, "bad", 0x4F); }, "ERROR: TESTTOOL: bad \n", 0x4F},
      {"low byte zero", [](auto& s, auto&) { s.PrintErrorMessage(1, "bad", 0x240000); }, "ERROR: TESTTOOL: bad \n", 255},
  };
  for (const auto& row : rows) {
    // All three levels must behave alike. The flag rows ignore the objects and are fatal because
    // their first argument is 1; with 0 the same call returns, as the non-fatal table shows.
    for (short level : {pixcore::kOptionalFatal, pixcore::kRequired, pixcore::kRequiredSilent}) {
      // Standard output goes to standard error in the child, where the
      // death test matches it.
      EXPECT_EXIT(
          {
            Objects objects(level);
            std::fflush(stdout);
            dup2(2, 1);
            row.call(object::Stat, objects);
            std::exit(0);  // not reached when the report is fatal
          },
          ::testing::ExitedWithCode(row.exit_status), literal(row.printed))
          << row.what << ", level " << level;
    }
  }
}

TEST_F(PixcoreStatusFatal, FitsStatusIsPrintedWithVerbose) {
  // Verbose is set inside the child, so the record in the test process keeps its own setting. The
  // extra status line is what differs from the "fits" row of the table above.
  EXPECT_EXIT(
      {
        Objects objects(pixcore::kRequired);
        object::Stat.verbose = 1;
        std::fflush(stdout);
        dup2(2, 1);
        object::Stat.PrintErrorMessage(&objects.named, "bad", 0x1E1000, 104);
      },
      ::testing::ExitedWithCode(104),
      literal("ERROR: TESTTOOL: bad  in frame.fits\nI_fits_return_status = 104"));
}

// A process can hand only eight bits of its exit status to the parent, so the code has to be
// reduced to one byte without turning a failure into success.
TEST(PixcoreExitStatus, LowByteKeptAndNeverZeroForAFailure) {
  EXPECT_EQ(pixcore::exit_status_for(0), 0);
  EXPECT_EQ(pixcore::exit_status_for(0x1C004B), 75);
  EXPECT_EQ(pixcore::exit_status_for(0x250057), 0x57);
  // The low byte of 0x240000 is 0, which a caller would read as success; 255 is returned instead.
  EXPECT_EQ(pixcore::exit_status_for(0x240000), 255);
  EXPECT_EQ(pixcore::exit_status_for(0xffff), 255);
  // With 104 or-ed in, the code is 0x1E1068, and its low byte 0x68 is 104 again.
  EXPECT_EQ(pixcore::exit_status_for(0x1E1000 | 104), 104);
}

struct ExpandRow {
  const char* in;
  const char* out;
};

class PixcoreEnvExpansion : public pixcore_test::PixcoreTest {
 protected:
  // The base SetUp runs first, then the environment is fixed: one variable gets a known value even
  // if it already had one, and the other is removed in case the test run inherited it.
  void SetUp() override {
    PixcoreTest::SetUp();
    setenv("PIXCORE_TEST_ANC", "/data/anc", 1);
    unsetenv("PIXCORE_TEST_UNSET");
  }
};

TEST_F(PixcoreEnvExpansion, ComponentsVariablesAndSeparators) {
  // Each pair of backslashes in these literals is a single character, the path separator. A
  // variable may start inside a component, and its name runs to the next separator or dollar sign;
  // a slash does not end it. A lone dollar sign stays as it is.
  const std::vector<ExpandRow> rows = {
      {"", ""},
      {"plain\\path.fits", "plain\\path.fits"},
      {"$PIXCORE_TEST_ANC", "/data/anc"},
      {"\\lead\\$PIXCORE_TEST_ANC\\file\\", "\\lead\\/data/anc\\file\\"},
      {"x$PIXCORE_TEST_ANC$PIXCORE_TEST_ANC", "x/data/anc/data/anc"},
      {"a\\\\b", "a\\\\b"},        // a doubled separator survives
      {"a\\\\\\b", "a\\\\b"},      // a tripled one as two
      {"\\\\a", "\\a"},            // not for the first component
      {"$PIXCORE_TEST_ANC/data", "$PIXCORE_TEST_ANC/data"},  // the name is PIXCORE_TEST_ANC/data
      {"$PIXCORE_TEST_UNSET\\f", "$PIXCORE_TEST_UNSET\\f"},  // unset: kept
      {"a$", "a$"},
      {"\\\\", "\\\\"},
  };
  for (const auto& row : rows) {
    // The expansion is done in place, so the path needs a buffer of the full cell size, not just
    // room for the input.
    char path[pixcore::kStringCellSize];
    std::snprintf(path, sizeof path, "%s", row.in);
    // The result is 0 even when a variable is unset and its name is left in the path.
    EXPECT_EQ(pixcore::expand_envvar_string(path), 0) << row.in;
    EXPECT_STREQ(path, row.out) << row.in;
  }
}

TEST_F(PixcoreEnvExpansion, TooLongResultLeavesThePath) {
  // Two values of 700 characters and a separator make 1401. The call must return 1 and leave the
  // path as it was, with neither variable replaced.
  setenv("PIXCORE_TEST_LONG", std::string(700, 'd').c_str(), 1);
  char path[pixcore::kStringCellSize] = "$PIXCORE_TEST_LONG\\$PIXCORE_TEST_LONG";
  EXPECT_EQ(pixcore::expand_envvar_string(path), 1);
  EXPECT_STREQ(path, "$PIXCORE_TEST_LONG\\$PIXCORE_TEST_LONG");
}

TEST_F(PixcoreEnvExpansion, ExpandEnvarVarReportsWithVeryVerbose) {
  object o;
  object::Stat.very_verbose = 1;
  char path[pixcore::kStringCellSize] = "$PIXCORE_TEST_ANC";
  EXPECT_EQ(captured_stdout([&] { o.ExpandEnvarVar(path); }), "expand enviroment var: /data/anc\n");
  // An empty path prints nothing, even with very_verbose on.
  char empty[pixcore::kStringCellSize] = "";
  EXPECT_EQ(captured_stdout([&] { o.ExpandEnvarVar(empty); }), "");
}

}  // namespace

namespace {

// Counts the entries of the shared echo list by calling Push until it returns nonzero. The Reset
// before it lets each call count from the start, which the before and after comparisons rely on.
int echo_length() {
  pixcore::OutputList& list = object::Stat.list;
  int n = 0;
  list.Reset();
  while (list.Push() == 0) ++n;
  return n;
}

class PixcoreObjectParse : public pixcore_test::PixcoreTest {};

TEST_F(PixcoreObjectParse, LevelsDecideEchoAndMissingNames) {
  // Both sources name a file for the same label; the command line must win over the namelist text.
  char section[] = "\nImage_Filename = from_namelist.fits";
  pixcore_test::Argv argv({"tool", "-i", "from_command_line.fits"});
  object::Buffer = section;
  object::Argc = argv.argc();
  object::Argv = argv.argv();
  // The list is shared and may already hold entries, so the checks use growth from this count, not
  // absolute sizes.
  const int before = echo_length();
  object required(kImageDescriptor, pixcore::kRequired);
  required.Parse();
  EXPECT_STREQ(required.filename->value, "from_command_line.fits");
  EXPECT_EQ(echo_length(), before + 1);
  object silent(kImageDescriptor, pixcore::kRequiredSilent);
  silent.Parse();
  // The silent level still finds its name; only the echo is left out.
  EXPECT_EQ(silent.filename->have_value, 1);
  EXPECT_EQ(echo_length(), before + 1) << "level 3 is not echoed";

  // Neither the -m flag nor this label occurs in the input set up here, so no name can be found.
  char const* other[] = {"Mask_Filename", "m", ""};
  pixcore_test::Argv bare({"tool", "-x"});
  object::Argc = bare.argc();
  object::Argv = bare.argv();
  // The message about the missing name is printed only with verbose on.
  object::Stat.verbose = 1;
  // An error report at kOptionalFatal ends the run, yet a missing name at that level only prints a
  // message, so both levels can be parsed in this process.
  for (short level : {pixcore::kOptionalQuiet, pixcore::kOptionalFatal}) {
    object optional(other, level);
    EXPECT_EQ(captured_stdout([&] { optional.Parse(); }),
              "TESTTOOL: absent input filename in Mask_Filename\n");
    EXPECT_EQ(optional.filename->have_value, 0);
  }
  object::Argc = 1;  // a run without arguments parses nothing
  // Even a required object without a name neither reports nor exits here, because Argc is 1.
  object untouched(other, pixcore::kRequired);
  EXPECT_EQ(captured_stdout([&] { untouched.Parse(); }), "");
  EXPECT_EQ(object::Stat.code, 0u);
}

}  // namespace
