// The side-file buffer: the bytes of many appends against the old growth
// rule, the number of reallocations, both WriteBuffer forms, a failed
// growth, and an unnamed file that writes nothing.
#include "starfit/common/buffer_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pixcore/status.h"
#include "starfit/tests/starfit_test_support.h"
#include "synth/temp_dir.h"

namespace {

using pixcore::object;
using starfit::BufferFile;

char const* kSideDescriptor[] = {"OutTilelinkFilename", "odetmap", "SFTODMAP"};

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The buffer as the first version grew it: to what is needed plus 3000
// characters whenever an append does not fit, each text concatenated.
std::string old_growth_rule(const std::vector<std::string>& texts, int* reallocations) {
  std::vector<char> buffer(3000, '\0');
  size_t used = 0;
  size_t length = 0;  // where strcat would put the next text
  *reallocations = 0;
  for (const std::string& t : texts) {
    const size_t needed = used + t.size() + 1;
    if (needed >= buffer.size()) {
      std::vector<char> grown(needed + 3000, '\0');
      std::copy(buffer.begin(), buffer.end(), grown.begin());
      buffer.swap(grown);
      ++*reallocations;
    }
    if (used == 0) length = 0;
    std::memcpy(buffer.data() + length, t.c_str(), t.size() + 1);
    length += t.size();
    used = needed;
  }
  return std::string(buffer.data(), length);
}

class StarfitBufferFile : public starfit_test::StarfitTest {
 protected:
  void TearDown() override {
    BufferFile::set_capacity_limit(0);
    StarfitTest::TearDown();
  }
  // A side file named `path` and opened for writing.
  static void Open(BufferFile& file, const std::string& path) {
    file.filename->set_value(path.c_str());
    ASSERT_EQ(file.Open("w"), 0);
  }
};

std::vector<std::string> map_lines(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) {
    lines.push_back(std::to_string(i) + ",1," + std::to_string(i % 5) + std::string(i % 5, ',') +
                    "\n");
  }
  return lines;
}

TEST_F(StarfitBufferFile, ManyAppendsGiveTheOldBytesWithFewReallocations) {
  const std::vector<std::string> lines = map_lines(100000);
  int old_reallocations = 0;
  const std::string old = old_growth_rule(lines, &old_reallocations);
  BufferFile file(kSideDescriptor, BufferFile::kDefaultCapacity, 0);
  Open(file, dir.file("side.txt"));
  for (const std::string& l : lines) file.Append(l.c_str());
  EXPECT_LE(file.reallocations(), 40);
  EXPECT_GE(file.capacity(), file.used());
  file.WriteBuffer("");
  file.Close();
  EXPECT_GT(old_reallocations, 40);  // what the geometric growth saves
  EXPECT_EQ(file_text(dir.file("side.txt")), old);
}

TEST_F(StarfitBufferFile, BothWriteBufferFormsAreExact) {
  for (bool column_line : {false, true}) {
    const std::string path = dir.file(column_line ? "map.txt" : "bad.txt");
    BufferFile file(kSideDescriptor, 4,
                    0);  // tilelink's small capacity grows too
    Open(file, path);
    std::fputs(" ImageListName = a.lst\n",
               file.stream);  // an echo written at opening
    file.Append("1,2,1,3\n");
    file.Append("2,2,0\n");
    if (column_line) {
      file.WriteBuffer();
    } else {
      file.WriteBuffer(
          "Detection#,BlendSize,DetectionX,DetectionY,Tile#,#"
          "Images,Image_indices\n");
    }
    EXPECT_EQ(file.used(), 0u);
    file.Append("3,1,0\n");  // after a write the buffer starts again
    file.WriteBuffer(nullptr);
    file.Close();
    const std::string header = column_line ? BufferFile::kDetectionColumns
                                           : "Detection#,BlendSize,DetectionX,DetectionY,Tile#,"
                                             "#Images,Image_indices\n";
    EXPECT_EQ(file_text(path), " ImageListName = a.lst\n" + header + "1,2,1,3\n2,2,0\n3,1,0\n");
  }
}

TEST_F(StarfitBufferFile, WriteGeneralWritesProgramAndDate) {
  BufferFile file(kSideDescriptor, 10, 0);
  Open(file, dir.file("general.txt"));
  file.WriteGeneral();
  file.Close();
  const std::string text = file_text(dir.file("general.txt"));
  char expected[200];
  std::snprintf(expected, sizeof expected,
                "Output from %s, version %5.2f\nDate-Time = ", object::Stat.program,
                object::Stat.version);
  EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(StarfitBufferFile, FailedGrowthDropsTheLinesAndKeepsTheEcho) {
  BufferFile::set_capacity_limit(5000);
  BufferFile file(kSideDescriptor, BufferFile::kDefaultCapacity, 0);
  Open(file, dir.file("cut.txt"));
  std::fputs(" N_Edge = 2\n", file.stream);
  std::string output;
  object::Stat.verbose = 1;  // a level-0 report is printed with -v
  ::testing::internal::CaptureStdout();
  for (const std::string& l : map_lines(1000)) file.Append(l.c_str());
  output = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(file.failed());
  EXPECT_NE(output.find("memory allocation failed for BufferFile"), std::string::npos) << output;
  file.WriteBuffer("Detection#,BlendSize\n");
  object::Stat.code = 0;  // the report is not fatal at level 0; the file is still written
  file.Close();
  const std::string text = file_text(dir.file("cut.txt"));
  EXPECT_EQ(text.find("1,1,"), std::string::npos) << "a truncated map must not look complete";
  EXPECT_EQ(text.rfind(" N_Edge = 2\n", 0), 0u);
}

TEST_F(StarfitBufferFile, UnnamedFileCollectsAndWritesNothing) {
  BufferFile file(kSideDescriptor, BufferFile::kDefaultCapacity, 0);
  file.Append("1,1,0\n");
  file.WriteGeneral();
  file.WriteBuffer();
  EXPECT_EQ(file.Opened(), 0);
  EXPECT_EQ(object::Stat.code, 0u);
}

}  // namespace
