// The library's outputs in-process: a file that is read is an input no
// output may replace; an output is renamed over its name only when it was
// written whole (pixels written, no failed write); an open output can still
// be read back.
#include <fitsio.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/file.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/table_input.h"
#include "pixcore/table_output.h"
#include "pixcore/tests/fits_image_fixtures.h"
#include "pixcore/tests/test_support.h"
#include "support/output/output_file.h"
#include "synth/fits_readback.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using namespace pixcore;
using pixcore_test::captured_stdout;
using pixcore_test::files_in;
using pixcore_test::literal;
using skyweave::synth::read_text_file;
using skyweave::synth::TempDir;
using skyweave::synth::write_text_file;

char const* kColumns[] = {"id"};

// Opens `path` for writing through one of the library's output classes at
// level 0 and returns what Open gave; the object is closed again.
struct OutputKind {
  const char* name;
  std::function<int(const std::string&)> open;
};

const std::vector<OutputKind> kOutputKinds = {
    {"File", [](const std::string& path) { return File(path.c_str(), kOptionalQuiet).Open("w"); }},
    {"TableOutputList",
     [](const std::string& path) {
       return TableOutputList(path.c_str(), kOptionalQuiet, 1, kColumns, "i", 0).Open("w");
     }},
    {"FitsOutputImage",
     [](const std::string& path) {
       return FitsOutputImage(path.c_str(), kPixelFloat, kOptionalQuiet).Open("w");
     }},
};

int open_error_of(const std::string& kind) {
  return static_cast<int>((kind == "FitsOutputImage" ? fn::FITSIMAGE_IO : fn::FILE_ACCESS) |
                          msg::OPEN_FAILED);
}

class PixcoreOutputFiles : public pixcore_test::PixcoreTest {
 protected:
  TempDir dir;
};

TEST_F(PixcoreOutputFiles, EveryReadFileIsAnInputNoOutputMayReplace) {
  const std::string list = dir.file("frames.lst"), table = dir.file("in.tbl"),
                    fits = dir.file("in.fits");
  write_text_file(list, "a.fits\n");
  write_text_file(table, "|  id|\n|   i|\n    1\n");
  pixcore_test::FitsFixture image;
  image.pixels = {1, 2, 3, 4, 5, 6};
  pixcore_test::write_fixture(fits, image);
  const std::string unread = dir.file("unread.lst");
  write_text_file(unread, "b.fits\n");
  {
    File l(list.c_str(), kRequired);
    ASSERT_EQ(l.Open("r"), 0);
    TableInput t(table.c_str(), kRequired);
    ASSERT_EQ(t.Open("r"), 0);
    FitsInputImage f(fits.c_str(), 0, kRequired);
    ASSERT_EQ(f.Open("r"), 0);
  }  // closed again: they stay inputs of the run
  const std::set<std::string> names = files_in(dir.path());
  object::Stat.verbose = 1;
  for (const std::string& input : {list, table, fits}) {
    const std::string bytes = read_text_file(input);
    for (const OutputKind& kind : kOutputKinds) {
      int result = 0;
      const std::string printed = captured_stdout([&] { result = kind.open(input); });
      EXPECT_EQ(result, open_error_of(kind.name)) << kind.name << " over " << input;
      EXPECT_EQ(printed, "TESTTOOL: output would replace its input  in " + input + "\n")
          << kind.name;
      EXPECT_EQ(read_text_file(input), bytes) << kind.name << " over " << input;
    }
  }
  EXPECT_EQ(files_in(dir.path()), names) << "no temporary left behind";
  // A file that was only named, never read, can be written.
  object::Stat.verbose = 0;
  for (const OutputKind& kind : kOutputKinds) {
    skyweave::forget_output_files();  // each kind writes the file in a run of its own
    EXPECT_EQ(kind.open(unread), 0) << kind.name;
  }
  EXPECT_EQ(object::Stat.code, 0u);
}

TEST_F(PixcoreOutputFiles, AnImageWhosePixelsWereNotWrittenIsRemoved) {
  const std::string path = dir.file("out.fits");
  write_text_file(path, "older");
  object::Stat.verbose = 1;
  {
    FitsOutputImage never(path.c_str(), kPixelFloat, kOptionalQuiet);
    never.Allocate(2, 2);
    ASSERT_EQ(never.Open("w"), 0);
    never.WriteStdKeywords();
    EXPECT_NE(
        captured_stdout([&] { never.Close(); }).find("removed the unfinished output in " + path),
        std::string::npos);
  }
  {
    FitsOutputImage refused(path.c_str(), kPixelFloat, kOptionalQuiet);  // no pixels allocated
    ASSERT_EQ(refused.Open("w"), 0);
    captured_stdout([&] { refused.WriteAll(nullptr); });
  }
  EXPECT_EQ(read_text_file(path), "older");
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"out.fits"}));
}

// A write that fails (here at a file size limit) ends the run with the
// writer's report; the temporary goes, the older file stays.
TEST_F(PixcoreOutputFiles, AFailedWriteLeavesTheOlderFile) {
  struct Row {
    const char* name;
    std::function<void(const std::string&)> write;
    int exit_status;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"out.fits",
       [](const std::string& path) {
         FitsOutputImage out(path.c_str(), kPixelFloat, kRequired);
         out.Allocate(100, 100);
         out.Open("w");
         out.WriteAll(nullptr);
       },
       (kFitsioFlag | 106) & 0xFF, "ERROR: TESTTOOL: couldn't write "},
      {"out.tbl",
       [](const std::string& path) {
         TableOutputList out(path.c_str(), kRequired, 1, kColumns, "i", 0);
         out.Allocate(5000);
         out.Open("w");
         out.WriteAll(nullptr);
         out.Close();
       },
       static_cast<int>(msg::CLOSE_FAILED), "ERROR: TESTTOOL: couldn't write output file  "},
  };
  for (const Row& row : rows) {
    const std::string path = dir.file(row.name);
    write_text_file(path, "older");
    EXPECT_EXIT(
        {
          std::fflush(stdout);
          dup2(2, 1);
          std::signal(SIGXFSZ, SIG_IGN);
          rlimit limit{};
          limit.rlim_cur = limit.rlim_max = 20000;
          setrlimit(RLIMIT_FSIZE, &limit);
          row.write(path);
          std::exit(0);
        },
        ::testing::ExitedWithCode(row.exit_status), literal(row.message));
    EXPECT_EQ(read_text_file(path), "older") << row.name;
  }
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"out.fits", "out.tbl"}));
}

TEST_F(PixcoreOutputFiles, AnOpenOutputCanBeReadBack) {
  const std::string area = dir.file("area.fits"), relative = dir.file("relative.fits");
  FitsOutputImage first(area.c_str(), kPixelFloat, kRequired);
  first.Allocate(2, 2);
  ASSERT_EQ(first.Open("w"), 0);
  first.WriteStdKeywords();
  char unit[] = "arcsec^2";
  first.WriteKey("BUNIT", "units of the image", unit, TSTRING);
  first.WriteImage();
  FitsOutputImage second(relative.c_str(), kPixelFloat, kRequired);
  second.Allocate(2, 2);
  ASSERT_EQ(second.Open("w"), 0);
  second.CopyHeader(first);  // first is still open, under its temporary name
  second.WriteAll(nullptr);
  second.Close();
  first.Close();
  EXPECT_EQ(skyweave::synth::keyword_string(skyweave::synth::read_fits_cards(relative), "BUNIT"),
            "arcsec^2");
  EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"area.fits", "relative.fits"}));
  EXPECT_EQ(object::Stat.code, 0u);
}

}  // namespace
