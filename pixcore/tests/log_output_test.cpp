// Decoding of status codes through the error-code table file, and the log
// writer's closing lines, in process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/log_output.h"
#include "pixcore/tests/test_support.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

using pixcore_test::captured_stdout;

namespace {

// Checks how a message id and a function id are turned into names by way of a table file, and what
// the log prints when a program ends. decode_message fills two caller buffers and returns 0 if the
// table could be opened, 1 if not; an unknown code shows up in the names and the printed line
// instead. The tests use the shipped table, a small handmade one and directories without one. The
// last test runs Stat.Exit in process and matches its output.
struct DecodeRow {
  int message_id;
  int function_id;
  const char* message;
  const char* function;
  bool decode_error;
};

TEST(PixcoreDecodeMessage, ShippedTableNamesTheLibrarysCodes) {
  // A message is looked up under its function. In the last row 0x46 is not found although it is a
  // known message in an earlier row, because function 0x7E is unknown; in the row before it only
  // the message is unknown.
  const std::vector<DecodeRow> rows = {
      {0, 0, "PROGRAM_MAIN", "PROGRAM_MAIN", false},
      {0x4B, 0x1C, "USAGE_REQUESTED", "NAMELIST", false},
      {0x57, 0x25, "INPUT_FILENAME_MISSING", "OBJECT_PARSE", false},
      {0x46, 0x0B, "OPEN_FAILED", "FILE_ACCESS", false},
      {0x5E, 0x44, "BEYOND_LAST_ITEM", "FILE_LINES", false},
      {104, 0x1E, "CFITSIO_FILE_NOT_OPENED", "FITSIMAGE_IO", false},
      {0x4F, 0x00, "MEMORY_ALLOCATION_FAILED", "PROGRAM_MAIN", false},
      {0x77, 0x1C, "Unknown error", "NAMELIST", true},
      {0x46, 0x7E, "Unknown error", "Unspecified function.", true},
  };
  for (const auto& row : rows) {
    char message[pixcore::kCodeNameSize], function[pixcore::kCodeNameSize];
    int result = -1;
    const std::string out = captured_stdout([&] {
      result = pixcore::decode_message(row.message_id, row.function_id, message, function,
                                       SKYWEAVE_ANCILLARY_DIR, "tool");
    });
    // Holds for the unknown codes too, since the table itself was opened.
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(message, row.message) << std::hex << row.message_id;
    EXPECT_STREQ(function, row.function) << std::hex << row.function_id;
    EXPECT_EQ(out,
              row.decode_error ? "*** tool log_writer: Error in decoding error message.\n" : "");
  }
}

TEST(PixcoreDecodeMessage, EveryTableEntryDecodes) {
  for (const auto& f : pixcore::kFunctionEntries) {
    for (const auto& m : pixcore::kMessageEntries) {
      char message[pixcore::kCodeNameSize], function[pixcore::kCodeNameSize];
      // The table keeps the function id in the upper bits, so it is shifted down: 0x2A0000 becomes
      // 0x2A. Every function is paired with every message.
      pixcore::decode_message(static_cast<int>(m.value), static_cast<int>(f.value >> 16), message,
                              function, SKYWEAVE_ANCILLARY_DIR, "tool");
      ASSERT_STREQ(function, f.name);
      ASSERT_STREQ(message, m.name);
    }
  }
}

TEST(PixcoreDecodeMessage, TableRulesAndMissingFile) {
  skyweave::synth::TempDir dir;
  // Values with and without 0x; a message entry before its function is not found.
  skyweave::synth::write_text_file(dir.file("errorcodes.h"),
                                   "#define EARLY_MSG 0x46\n#define MY_FUNC 2A0000\n"
                                   "#define LATE_MSG 46\n");
  char message[pixcore::kCodeNameSize], function[pixcore::kCodeNameSize];
  EXPECT_EQ(pixcore::decode_message(0x46, 0x2A, message, function, dir.path().c_str(), "tool"), 0);
  EXPECT_STREQ(function, "MY_FUNC");
  EXPECT_STREQ(message, "LATE_MSG");

  // This directory is never created, so opening the table fails.
  const std::string empty_dir = dir.file("none");
  std::string out = captured_stdout([&] {
    EXPECT_EQ(pixcore::decode_message(0, 0, message, function, empty_dir.c_str(), "tool"), 1);
  });
  EXPECT_EQ(out, "tool log_writer: Could not open " + empty_dir + "/errorcodes.h\n");
  // When the table cannot be opened, the buffers name that failure instead of the code that was
  // asked for.
  EXPECT_STREQ(message, "ERRCODE_FILE_NOT_FOUND");
  EXPECT_STREQ(function, "LOG_WRITER");
  out = captured_stdout(
      [&] { EXPECT_EQ(pixcore::decode_message(0, 0, message, function, "", "tool"), 1); });
  EXPECT_EQ(out, "tool log_writer: Could not open ERRCODE_FILE\n");
  EXPECT_STREQ(function, "Unspecified function.");

  const std::string long_dir(3000, 'd');  // the path is not limited by a buffer
  captured_stdout(
      [&] { pixcore::decode_message(0, 0, message, function, long_dir.c_str(), "tool"); });
  EXPECT_STREQ(function, "LOG_WRITER");
}

class PixcoreLogWriter : public pixcore_test::PixcoreTest {};

TEST_F(PixcoreLogWriter, SuccessfulExitReturnsAndWritesToStdout) {
  // The -anc option gives the directory of the code table. The object must live until Exit has
  // run, because the shared Argv refers to its words.
  pixcore_test::Argv argv({"testtool", "-anc", SKYWEAVE_ANCILLARY_DIR});
  pixcore::object::Argc = argv.argc();
  pixcore::object::Argv = argv.argv();
  // The capture can finish only because Exit returns after a normal run instead of ending the
  // process.
  const std::string out = captured_stdout([] { pixcore::object::Stat.Exit(); });
  // Time and date differ from run to run, so they are matched by shape. The closing anchor
  // requires the terminated line to come last.
  const std::string expected(
      "Ran testtool Program : Status Message: 0x0000\n"
      "Normal exit from Function 0x0000: PROGRAM_MAIN\n"
      "Processing time: [0-9]+\\.[0-9]{6} seconds\n"
      "Current date/time: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} "
      "[0-9]{4}\n"
      "Program testtool, version 2\\.5, terminated\\.\n$");
  EXPECT_TRUE(pixcore_test::regex_found(out, expected)) << out;
  // Standard output is still usable after the log went there.
  EXPECT_EQ(captured_stdout([] { std::printf("still open\n"); }), "still open\n");
}

}  // namespace
