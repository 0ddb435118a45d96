// Message-code files: the token scan and the generator's output read back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/runlog/code_file.h"
#include "support/runlog/code_file_lookup.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using skyweave::runlog::CodeEntry;
using skyweave::runlog::CodeFileTable;
using skyweave::runlog::CodeNames;
using skyweave::runlog::scan_code_names;

// A temporary stream holding `text`, rewound.
std::FILE* stream_of(const std::string& text) {
  std::FILE* file = std::tmpfile();
  std::fputs(text.c_str(), file);
  std::rewind(file);
  return file;
}

CodeNames scan_text(const std::string& text, unsigned message, unsigned function) {
  std::FILE* file = stream_of(text);
  const CodeNames names = scan_code_names(file, message, function);
  std::fclose(file);
  return names;
}

struct ScanRow {
  const char* text;
  unsigned message, function;
  const char* message_name;  // "" when not found
  const char* function_name;
};

TEST(RunlogCodeFile, ScanRules) {
  const std::string long_name(300, 'N');
  const std::vector<ScanRow> rows = {
      {"#define INPUT 0x140000\n#define BAD 0x46\n", 0x46, 0x14, "BAD", "INPUT"},
      // values without 0x, other words skipped, tabs and one line
      {"/* x */ #if INPUT 140000\tjunk # BAD 46", 0x46, 0x14, "BAD", "INPUT"},
      // a message entry ahead of its function is passed over
      {"#define BAD 0x46\n#define INPUT 0x140000\n", 0x46, 0x14, "", "INPUT"},
      // the function entry itself names message 0 of function 0
      {"#define MAIN 0x0\n#define OTHER 0x1\n", 0x0, 0x0, "MAIN", "MAIN"},
      // a value that is no number reads as 0
      {"#define ZERO xyz\n", 0x0, 0x0, "ZERO", "ZERO"},
      // the first match wins
      {"#a F 0x250000 #b G 0x250001 #c M 0x4E #d N 0x4E", 0x4E, 0x25, "M", "F"},
      {"#define INPUT 0x140000\n", 0x46, 0x20, "", ""},
      {"#define INPUT", 0x0, 0x0, "", ""},  // an entry cut short ends the scan
  };
  for (const auto& row : rows) {
    const CodeNames names = scan_text(row.text, row.message, row.function);
    EXPECT_EQ(names.message_name, row.message_name) << row.text;
    EXPECT_EQ(names.have_message, row.message_name[0] != '\0') << row.text;
    EXPECT_EQ(names.function_name, row.function_name) << row.text;
    EXPECT_EQ(names.have_function, row.function_name[0] != '\0') << row.text;
  }
  const CodeNames whole = scan_text("#define " + long_name + " 0x20000\n", 0x20000, 0x2);
  EXPECT_EQ(whole.function_name, long_name);
}

TEST(RunlogCodeFile, WrittenFileListsFunctionsFirstAndDecodesEveryPair) {
  const CodeEntry functions[] = {{"PARSE", 0x250000}, {"READ", 0x140000}};
  const CodeEntry messages[] = {{"MISSING", 0x40}, {"RANGE", 0x4E}};
  const CodeFileTable table{"test codes", functions, 2, messages, 2};
  std::FILE* file = std::tmpfile();
  ASSERT_TRUE(skyweave::runlog::write_code_file(file, table));
  std::rewind(file);
  char line[128];
  std::vector<std::string> lines;
  while (std::fgets(line, sizeof line, file) != nullptr) lines.emplace_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"/* test codes */\n", "#define PARSE 0x250000\n",
                                             "#define READ 0x140000\n", "#define MISSING 0x0040\n",
                                             "#define RANGE 0x004E\n"}));
  for (const auto& f : functions) {
    for (const auto& m : messages) {
      std::rewind(file);
      const CodeNames names = scan_code_names(file, m.value, f.value >> 16);
      EXPECT_EQ(names.function_name, f.name);
      EXPECT_EQ(names.message_name, m.name);
    }
  }
  std::fclose(file);
}

TEST(RunlogCodeFile, SuiteFoldersLieBesideTheProgramsFolder) {
  using skyweave::runlog::suite_ancillary_folders;
  EXPECT_EQ(suite_ancillary_folders("/opt/sw/bin/aimtune"),
            (std::vector<std::string>{"/opt/sw/bin/../share/skyweave/ancillary",
                                      "/opt/sw/bin/../ancillary"}));
  EXPECT_TRUE(suite_ancillary_folders("aimtune").empty());
  EXPECT_NE(skyweave::runlog::running_program().find("/"), std::string::npos);
}

// The user's folder first, then each fallback in turn; a file found
// nowhere keeps the user's path for the message.
TEST(RunlogCodeFile, LookupPrefersTheNamedFolder) {
  skyweave::synth::TempDir dir;
  for (const char* folder : {"user", "installed", "built"}) {
    ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0755), 0);
  }
  skyweave::synth::write_text_file(dir.file("user/x_errcodes.h"), "user");
  skyweave::synth::write_text_file(dir.file("built/x_errcodes.h"), "built");
  skyweave::synth::write_text_file(dir.file("built/y_errcodes.h"), "built");
  const std::vector<std::string> fallbacks = {dir.file("installed"), dir.file("built")};
  struct Row {
    const char* ancillary;
    const char* name;
    const char* opened;  // "" when none opens
    const char* path;
  };
  const Row rows[] = {
      {"user", "x_errcodes.h", "user", "user/x_errcodes.h"},
      {"user", "y_errcodes.h", "built", "built/y_errcodes.h"},
      {"nowhere", "x_errcodes.h", "built", "built/x_errcodes.h"},
      {"user", "z_errcodes.h", "", "user/z_errcodes.h"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.ancillary) + "/" + row.name);
    std::string path;
    const auto file =
        skyweave::runlog::open_code_file(dir.file(row.ancillary), row.name, fallbacks, &path);
    EXPECT_EQ(path, dir.file(row.path));
    ASSERT_EQ(file != nullptr, row.opened[0] != '\0');
    if (!file) continue;
    char text[16] = "";
    ASSERT_NE(std::fgets(text, sizeof text, file.get()), nullptr);
    EXPECT_STREQ(text, row.opened);
  }
}

}  // namespace

// Constants are taken from the entries by name: a whole name finds its
// value, a prefix or a longer name finds nothing.
TEST(RunlogCodeFile, EntryValueByName) {
  static constexpr CodeEntry kEntries[] = {
      {"OPEN", 0x46}, {"OPEN_FAILED", 0x47}, {"READ", 0x1C0000}};
  static_assert(skyweave::runlog::code_entry_value(kEntries, "OPEN_FAILED") == 0x47);
  EXPECT_EQ(skyweave::runlog::code_entry_value(kEntries, "OPEN"), 0x46u);
  EXPECT_EQ(skyweave::runlog::code_entry_value(kEntries, "READ"), 0x1C0000u);
  for (const char* missing : {"OPE", "OPEN_FAILED_", "", "read"}) {
    EXPECT_ANY_THROW(skyweave::runlog::code_entry_value(kEntries, missing)) << missing;
  }
}
