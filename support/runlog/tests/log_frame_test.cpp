// decode_message over a message-code file and the log frame, in process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/runlog/log_frame.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using skyweave::runlog::decode_message;
using skyweave::runlog::DecodedNames;
using skyweave::runlog::RunLogTexts;
using skyweave::synth::read_text_file;
using skyweave::synth::TempDir;
using skyweave::synth::write_text_file;

// Each notice has its own wording, so the captured output shows which branch of decode_message
// printed it.
constexpr RunLogTexts kTexts{"prog",
                             2.5,
                             "prog_errcodes.h",
                             "Code file = %s\n",
                             "*** could not open prog_errcodes.h\n",
                             "*** decoding error\n"};

// Functions stand before messages, because a message entry counts only after its function has been
// seen. MAIN comes before OK with the same value 0, so message 0 of function 0 is named MAIN.
constexpr const char* kCodes =
    "/* codes */\n#define MAIN 0x000000\n#define PARSE 0x250000\n#define READ 0x140000\n"
    "#define OK 0x0\n#define MISSING 0x40\n#define RANGE 0x4E\n#define NOFILE 0x68\n";

struct DecodeRow {
  unsigned message, function;
  const char* message_name;
  const char* function_name;
  const char* printed;
};

// The starting code 123 must survive each row, since decode_message writes the status code only
// when no file opens. In the last row 0x40 is in the file but function 0x33 is not, so the message
// is not accepted either: both names keep their defaults and the notice is still printed once.
TEST(RunlogDecodeMessage, NamesFromTheCodeFile) {
  TempDir dir;
  write_text_file(dir.file("prog_errcodes.h"), kCodes);
  const std::vector<DecodeRow> rows = {
      {0x4E, 0x25, "RANGE", "PARSE", ""},
      {0x40, 0x14, "MISSING", "READ", ""},
      {0x0, 0x0, "MAIN", "MAIN", ""},
      {0x77, 0x25, "Unknown error", "PARSE", "*** decoding error\n"},
      {0x40, 0x33, "Unknown error", "Unspecified function.", "*** decoding error\n"},
  };
  for (const auto& row : rows) {
    int code = 123;
    testing::internal::CaptureStdout();
    const DecodedNames names =
        decode_message(row.message, row.function, dir.path(), kTexts, &code, false);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
    EXPECT_EQ(names.message_name, row.message_name);
    EXPECT_EQ(names.function_name, row.function_name);
    EXPECT_EQ(code, 123);
  }
}

// The folder starts out empty, so the verbose echo names the path in the user's folder, the open
// notice follows, and the code 0x250040 is replaced as a whole.
TEST(RunlogDecodeMessage, MissingFileAndFunctionsAfterMessages) {
  TempDir dir;
  int code = 0x250040;
  testing::internal::CaptureStdout();
  DecodedNames names = decode_message(0x40, 0x25, dir.path(), kTexts, &code, true);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Code file = " + dir.path() +
                                                        "/prog_errcodes.h\n"
                                                        "*** could not open prog_errcodes.h\n");
  EXPECT_EQ(code, skyweave::runlog::kCodeFileMissing);
  EXPECT_EQ(names.message_name, "ERRCODE_FILE_NOT_FOUND");
  EXPECT_EQ(names.function_name, "LOG_WRITER");

  // MISSING now stands ahead of PARSE, so the scan passes over it: the function gets its name
  // while the message keeps its default.
  write_text_file(dir.file("prog_errcodes.h"), "#define MISSING 0x40\n#define PARSE 0x250000\n");
  testing::internal::CaptureStdout();
  names = decode_message(0x40, 0x25, dir.path(), kTexts, &code, false);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "*** decoding error\n");
  EXPECT_EQ(names.message_name, "Unknown error");
  EXPECT_EQ(names.function_name, "PARSE");
}

// The log frame written into a file: the CFITSIO report for a code with
// 0x1000, the names taken after decoding, the closing lines.
TEST(RunlogLogFrame, DecodedStatusTimesAndTerminatedLine) {
  TempDir dir;
  write_text_file(dir.file("prog_errcodes.h"), kCodes);
  const std::string log_name = dir.file("run.log");
  for (int run = 0; run < 2; ++run) {  // appended, not replaced
    // Each pass builds and destroys its own destination, so the file is closed before the next
    // pass appends to it and before it is read back below.
    skyweave::runlog::LogDestination log(log_name, "fallback\n");
    ASSERT_FALSE(log.is_stdout());
    int code = 0x141068;  // READ, CFITSIO status 104
    const auto status = skyweave::runlog::decode_run_status(log.stream(), &code, dir.path(), kTexts,
                                                            false, "decoding\n");
    // The lookup uses the message without its mark, which is why 0x68 finds NOFILE although the
    // code held 0x1068.
    EXPECT_EQ(status.message, 0x68u);
    EXPECT_EQ(status.function, 0x14u);
    EXPECT_EQ(status.names.message_name, "NOFILE");
    EXPECT_EQ(status.names.function_name, "READ");
    skyweave::runlog::write_run_times(log.stream(), 1.5);
    skyweave::runlog::write_terminated(log.stream(), kTexts, " with errors.\n");
  }
  const std::string text = read_text_file(log_name);
  EXPECT_NE(text.find("104"), std::string::npos) << text;  // the CFITSIO report
  EXPECT_NE(text.find("Processing time: 1.500000 seconds\nCurrent date/time: "), std::string::npos);
  const std::string last = "Program prog, version 2.5, terminated with errors.\n";
  // Checked first because the unsigned subtraction below would wrap if the text were shorter than
  // last.
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  // find gives the first occurrence; when that is not the one at the end, an earlier closing line
  // exists, so the first pass's log was kept.
  EXPECT_NE(text.find(last), text.size() - last.size());  // two logs
}

// After decoding, both halves come from the replaced code: 0xFFFF with bit 0x1000 cleared is
// 0xEFFF, and the high half is 0. The original function 0x25 is no longer reported.
TEST(RunlogLogFrame, MissingCodeFileGivesTheFileMissingCodeAfterDecoding) {
  TempDir dir;
  skyweave::runlog::LogDestination log(dir.file("run.log"), nullptr);
  // The low half 0x40 has no 0x1000 bit, so no CFITSIO report is requested here.
  int code = 0x250040;
  testing::internal::CaptureStdout();
  const auto status = skyweave::runlog::decode_run_status(log.stream(), &code, dir.path(), kTexts,
                                                          true, "decoding\n");
  std::fflush(stdout);
  const std::string printed = testing::internal::GetCapturedStdout();
  // rfind limited to position 0 tests for a prefix, which fixes the order of the two notices
  // without spelling out the path.
  EXPECT_EQ(printed.rfind("decoding\nCode file = ", 0), 0u) << printed;
  EXPECT_EQ(code, 0xFFFF);
  EXPECT_EQ(status.message, 0xEFFFu);
  EXPECT_EQ(status.function, 0u);
}

// The parent folders do not exist, so opening for append fails, and the notice and the closing
// line both go to standard output in that order. The inner block ends the destination's life
// before the capture is read, so its destructor has flushed by then.
TEST(RunlogLogFrame, UnopenableLogFallsBackToStdout) {
  TempDir dir;
  testing::internal::CaptureStdout();
  {
    skyweave::runlog::LogDestination log(dir.file("no/such/dir/run.log"), "fallback\n");
    EXPECT_TRUE(log.is_stdout());
    skyweave::runlog::write_terminated(log.stream(), kTexts, " successfully.\n");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "fallback\nProgram prog, version 2.5, terminated successfully.\n");
  // The name "stdout" returns early from the constructor, before a file is tried, so this is no
  // fallback and prints no notice.
  skyweave::runlog::LogDestination to_stdout("stdout", "fallback\n");
  EXPECT_TRUE(to_stdout.is_stdout());
}

}  // namespace
