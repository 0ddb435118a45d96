// The kit's rules that keep a module's outputs whole: a list that is no
// regular file is unreadable (and a pipe is never waited on), the files a
// list names are inputs no output may replace, and a derived output name
// must fit a name field.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/module/module_lists.h"
#include "support/module/module_naming.h"
#include "support/output/output_file.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

const CodeName kMsgs[] = {{0x11, "FOPEN_FAILED"}, {0x12, "COULDNOTREAD"}};

ModuleSpec toy_spec() {
  ModuleSpec s;
  s.prefix = "toy";
  s.messages = make_code_table(kMsgs, "Unknown error");
  return s;
}

TEST(ModuleOutputs, ListThatIsNoRegularFileIsUnreadable) {
  skyweave::synth::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0644), 0);
  struct Case {
    std::string name;
    int code;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"folder", 0x060012, " get_list : cannot read file: "},
      {"pipe", 0x060012, " get_list : cannot read file: "},
      {"missing", 0x060011, " get_list : cannot open file: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleStatus status;
    std::vector<std::string> names = {"left alone"};
    const std::string path = dir.file(c.name);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(module_read_list(toy_spec(), path.c_str(), ListNames::kInputs, &names, &status));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed + path + "\n");
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(names, std::vector<std::string>{"left alone"});
  }
}

// The list is always an input; the names it holds are inputs only when the
// list names what the run reads, so a rerun may replace its own outputs.
TEST(ModuleOutputs, ListIsAnInputAndItsNamesFollowItsRole) {
  skyweave::synth::TempDir dir;
  skyweave::synth::write_text_file(dir.file("a.fits"), "frame");
  skyweave::synth::write_list_file(dir.file("in.lst"), {dir.file("a.fits"), dir.file("none")});
  for (const ListNames role : {ListNames::kInputs, ListNames::kOutputs}) {
    const bool inputs = role == ListNames::kInputs;
    SCOPED_TRACE(inputs ? "input names" : "output names");
    skyweave::forget_input_files();
    ModuleStatus status;
    std::vector<std::string> names;
    ASSERT_TRUE(module_read_list(toy_spec(), dir.file("in.lst").c_str(), role, &names, &status));
    EXPECT_EQ(names, (std::vector<std::string>{dir.file("a.fits"), dir.file("none")}));
    EXPECT_TRUE(skyweave::is_recorded_input(dir.file("in.lst")));
    EXPECT_EQ(skyweave::is_recorded_input(dir.file("a.fits")), inputs);
    skyweave::OutputFile out;
    EXPECT_FALSE(out.begin(dir.file("in.lst")));
    EXPECT_EQ(out.begin(dir.file("a.fits")), !inputs);
    out.discard();
    skyweave::OutputFile other;
    EXPECT_TRUE(other.begin(dir.file("none")));
    other.discard();
  }
  skyweave::forget_input_files();
}

TEST(ModuleOutputs, DerivedNameMustFitItsField) {
  ModuleStatus status;
  const std::string fits = std::string(250, 'p') + "_a.fits";  // 257 characters
  EXPECT_TRUE(module_check_output_name(toy_spec(), fits.substr(2), &status));
  EXPECT_EQ(status.code, 0);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(module_check_output_name(toy_spec(), fits.substr(1), &status));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "toy: output name longer than 255 characters: " + fits.substr(1) + "\n");
  EXPECT_EQ(status.code, 0x200018);
}

}  // namespace
