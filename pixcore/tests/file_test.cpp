// Text files (line counting and reading, with and without a final newline,
// bounded lines) and the parameter echo list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "pixcore/file.h"
#include "pixcore/list_element.h"
#include "pixcore/output_list.h"
#include "pixcore/tests/test_support.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

using pixcore::File;
using pixcore::object;
using pixcore_test::captured_stdout;
using pixcore_test::literal;
using skyweave::synth::TempDir;

namespace {

// Used without a call to Parse, so a File built from it has no file name.
char const* kListDescriptor[] = {"Image_List", "l", "TSTLIST"};

class PixcoreFileLines : public pixcore_test::PixcoreTest {
 protected:
  TempDir dir;
};

TEST_F(PixcoreFileLines, ListsWithAndWithoutFinalNewline) {
  // Both forms must count three lines: with the final newline there are three newlines in the
  // file, without it only two.
  for (bool final_newline : {true, false}) {
    const std::string path = dir.file(final_newline ? "a.lst" : "b.lst");
    skyweave::synth::write_list_file(path, {"one.fits", "two.fits", "three.fits"}, final_newline);
    File list(path.c_str(), pixcore::kRequired);
    ASSERT_EQ(list.Open("r"), 0);
    EXPECT_EQ(list.NumberLines(), 3) << "final newline " << final_newline;
    char line[File::kMaxLineLength + 1] = "";
    for (const char* expected : {"one.fits", "two.fits", "three.fits"}) {
      list.ReadLine(line);
      EXPECT_STREQ(line, expected);
    }
    // Running off the end in sequential reading is not an error even for a kRequired file, unlike
    // asking for a line number beyond the end, which ends the program.
    list.ReadLine(line);  // at the end: the buffer stays
    EXPECT_STREQ(line, "three.fits");
    // Numbered reads must work after the end was reached, and in any order, so they cannot depend
    // on the current position.
    list.ReadLine(line, 3);
    EXPECT_STREQ(line, "three.fits");
    list.ReadLine(line, 1);
    EXPECT_STREQ(line, "one.fits");
    int count = 0;
    list.CountLines(&count);
    EXPECT_EQ(count, 3);
  }
}

TEST_F(PixcoreFileLines, EmptyFileAndBlankLines) {
  skyweave::synth::write_text_file(dir.file("empty.lst"), "");
  File empty(dir.file("empty.lst").c_str(), pixcore::kRequired);
  ASSERT_EQ(empty.Open("r"), 0);
  // Zero lines is a valid answer; failures are reported as negative numbers.
  EXPECT_EQ(empty.NumberLines(), 0);
  skyweave::synth::write_text_file(dir.file("blank.lst"), "a\n\nc\n");
  File blank(dir.file("blank.lst").c_str(), pixcore::kRequired);
  ASSERT_EQ(blank.Open("r"), 0);
  EXPECT_EQ(blank.NumberLines(), 3);
  // Starts as "x" so that a blank line, which must overwrite the buffer with an empty string, can
  // be told from a read that left it alone.
  char line[File::kMaxLineLength + 1] = "x";
  blank.ReadLine(line, 2);
  EXPECT_STREQ(line, "");
}

TEST_F(PixcoreFileLines, LongLinesAreCutToTheCallersBuffer) {
  const std::string long_line(5000, 'q');
  skyweave::synth::write_text_file(dir.file("long.lst"), long_line + "\nnext.fits\n");
  File list(dir.file("long.lst").c_str(), pixcore::kRequired);
  ASSERT_EQ(list.Open("r"), 0);
  char line[1025];  // a path cell's size: must not overflow
  // Stores the first 1024 characters and the terminating null, and must also skip the other 3976
  // characters of the line; otherwise the next read would return more q's instead of next.fits.
  list.ReadLine(line);
  EXPECT_EQ(std::string(line), std::string(File::kMaxLineLength, 'q'));
  list.ReadLine(line);
  EXPECT_STREQ(line, "next.fits");
}

TEST_F(PixcoreFileLines, WithoutNameOrStream) {
  File unnamed(kListDescriptor, pixcore::kRequired);
  char line[File::kMaxLineLength + 1] = "kept";
  const std::string out = captured_stdout([&] {
    // An optional file that was not given looks like this, so all four calls stay silent and do
    // not end the run, even at level kRequired.
    EXPECT_EQ(unnamed.NumberLines(), -1);
    EXPECT_EQ(unnamed.Open("r"), 0xB0040);
    unnamed.ReadLine(line);
    unnamed.WriteLine("text");
  });
  EXPECT_EQ(out, "");
  EXPECT_STREQ(line, "kept");

  File quiet(dir.file("never-opened.lst").c_str(), pixcore::kOptionalQuiet);
  object::Stat.verbose = 1;
  const std::string report = captured_stdout([&] {
    // This file has a name but no stream, which is a different failure from having no name: the
    // result is the negated code 0xB0053 instead of -1.
    EXPECT_EQ(quiet.NumberLines(), -0xB0053);
    quiet.ReadLine(line, 1);
  });
  EXPECT_NE(report.find("TESTTOOL: trying to read file that isn't open  in "), std::string::npos);
  EXPECT_STREQ(line, "kept");
  // A failure at the quiet level is reported but must not be recorded as the status of the run.
  EXPECT_EQ(object::Stat.code, 0u);
}

TEST_F(PixcoreFileLines, QuietLineBeyondTheEndLeavesTheBuffer) {
  skyweave::synth::write_list_file(dir.file("two.lst"), {"a", "b"}, false);
  File list(dir.file("two.lst").c_str(), pixcore::kOptionalQuiet);
  ASSERT_EQ(list.Open("r"), 0);
  char line[File::kMaxLineLength + 1] = "kept";
  list.ReadLine(line, 3);
  EXPECT_STREQ(line, "kept");
  list.ReadLine(line, 0);
  EXPECT_STREQ(line, "kept");
}

TEST_F(PixcoreFileLines, FatalErrorsOfRequiredFiles) {
  const std::string path = dir.file("two.lst");
  skyweave::synth::write_list_file(path, {"a", "b"});
  // EXPECT_EXIT runs the block in a child process and matches the child's stderr, but the library
  // reports on stdout. dup2(2, 1) joins the two, and the flush before it keeps text already
  // buffered out of the matched output. Exit code 0x5E is 94.
  EXPECT_EXIT(
      {
        File list(path.c_str(), pixcore::kRequired);
        list.Open("r");
        std::fflush(stdout);
        dup2(2, 1);
        char line[File::kMaxLineLength + 1];
        list.ReadLine(line, 3);
      },
      ::testing::ExitedWithCode(0x5E),
      literal("ERROR: TESTTOOL: don't have so many lines in the file  in " + path + "\n"));
  const std::string missing = dir.file("missing.lst");
  // Here the redirection comes before Open, because Open itself is the call that fails. 70 is
  // 0x46, the low byte of the code 0xB0046 that the quiet file below gets back as a return value.
  EXPECT_EXIT(
      {
        File list(missing.c_str(), pixcore::kOptionalFatal);
        std::fflush(stdout);
        dup2(2, 1);
        list.Open("r");
      },
      ::testing::ExitedWithCode(70),
      literal("ERROR: TESTTOOL: couldn't open input file  " + missing + " in " + missing + "\n"));
  File quiet(missing.c_str(), pixcore::kOptionalQuiet);
  EXPECT_EQ(quiet.Open("r"), 0xB0046);
}

TEST_F(PixcoreFileLines, WritesLinesAndTheParameterEcho) {
  char const* d[] = {"Flux", "f", "TSTFLUX"};
  pixcore::ListElement<double> flux(d);
  flux.set_value(5.5);
  pixcore::OutputList list;
  list.Add(&flux, pixcore::kTypeDouble);
  const std::string path = dir.file("out.txt");
  File out(path.c_str(), pixcore::kRequired);
  ASSERT_EQ(out.Open("w"), 0);
  out.WriteLine("header");
  out.WriteParameterList(&list);
  // Closing writes out what the stream still buffers; read before that, the file could be
  // incomplete.
  out.Close();
  EXPECT_EQ(skyweave::synth::read_text_file(path), "header\n Flux = 5.5\n");
}

TEST(PixcoreOutputListEcho, SnapshotOrderTypesAndUnknownCodes) {
  char const* dd[] = {"DitherFluxFraction", "", "TSTDFF"};
  char const* di[] = {"Max_Number_PS", "", ""};
  char const* ds[] = {"ImageListName", "", ""};
  char const* dh[] = {"Bits", "", ""};
  pixcore::ListElement<double> fraction(dd);
  pixcore::ListElement<int> max_ps(di);
  pixcore::StringCell name(ds);
  pixcore::ListElement<short> bits(dh);
  // Shares its descriptor with fraction but never gets a value, so an echo of it would show as a
  // second DitherFluxFraction line.
  pixcore::ListElement<double> unset(dd);
  fraction.set_value(0.8);
  max_ps.set_value(2);
  name.set_value("list.txt");
  bits.set_value(static_cast<short>(7));

  pixcore::OutputList list;
  list.Add(&fraction, pixcore::kTypeDouble);
  list.Add(&unset, pixcore::kTypeDouble);
  list.Add(&max_ps, pixcore::kTypeInt);
  // A refused type adds nothing, which is why name can be added again below and still appears
  // once.
  EXPECT_EQ(captured_stdout([&] { list.Add(&name, 42); }),
            "type 42 unknown, add element to a list failed\n");
  list.Add(&name, pixcore::kTypeString);
  list.Add(&bits, pixcore::kTypeShort);
  fraction.set_value(0.1);  // after adding: the echo keeps 0.8
  name.set_value("other.txt");

  EXPECT_EQ(
      pixcore_test::stream_text([&](FILE* f) { list.FileOutput(f); }),
      " DitherFluxFraction = 0.8\n Max_Number_PS = 2\n ImageListName = list.txt\n Bits = 7\n");
  // The table form gives each value a type word and six decimals for a double; a short is written
  // as \int.
  EXPECT_EQ(pixcore_test::stream_text([&](FILE* f) { list.TableOutput(f); }),
            "\\float DitherFluxFraction = 0.800000\n\\int Max_Number_PS = 2\n"
            "\\char ImageListName = list.txt\n\\int Bits = 7\n");
  // Walks can be repeated, and additions after a walk go to the end.
  list.Add(&fraction, pixcore::kTypeDouble);
  EXPECT_EQ(pixcore_test::stream_text([&](FILE* f) { list.FileOutput(f); }),
            " DitherFluxFraction = 0.8\n Max_Number_PS = 2\n ImageListName = list.txt\n Bits = 7\n"
            " DitherFluxFraction = 0.1\n");
  int steps = 0;
  // The walk position is kept in the list, so a new walk has to start with Reset.
  list.Reset();
  while (list.Push() == 0) ++steps;
  // Six entries although only five lines are echoed: the unset cell is stored and passed over on
  // output, while the refused type 42 left no entry.
  EXPECT_EQ(steps, 6);
  // At the end Push keeps returning 1 and does not start over.
  EXPECT_EQ(list.Push(), 1);
}

}  // namespace
