// The offset table's lines and read-back, the names of tables and
// corrected frames, and the corrected frames' form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "background/seamlevel/tests/seamlevel_fixture.h"
#include "support/table/tarn.h"
#include "synth/fits_readback.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"

namespace {

namespace fs = std::filesystem;
using seamtest::SkySet;
using seamtest::SkySpec;

// `clusters` pairs of 20 x 20 frames overlapping in 10 columns, far apart.
SkySpec clusters_spec(int clusters) {
  // Cluster k covers columns 100k to 100k + 29 and the next starts at 100k + 100, so no frame
  // touches another cluster. Within one, columns 100k + 10 to 100k + 19 are shared over 20 rows,
  // 200 pixels. The first frame lies 1 + k above the second, so each cluster has its own offset.
  SkySpec s;
  for (int k = 0; k < clusters; ++k) {
    s.frames.push_back({100 * k, 0, 20, 20, 1.0 + k});
    s.frames.push_back({100 * k + 10, 0, 20, 20, 0.0});
  }
  s.grid = 100 * clusters;
  s.unc = -1.0;
  return s;
}

std::vector<std::string> lines_of(const std::string& path) {
  return skyweave::synth::masked_date_lines(skyweave::synth::read_text_file(path));
}

TEST(SeamlevelTable, HeaderLinesAndRowsReadBack) {
  skyweave::synth::TempDir dir;
  const SkySet set = seamtest::write_sky_set(dir.path(), clusters_spec(1));
  const auto r = seamtest::run_seamlevel(set, false, {"-t", "offsets.tbl", "-o", "c"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<std::string> lines = lines_of(set.dir + "/offsets.tbl");
  // Two header lines and one row per frame; without a weight there is no keyword line above them.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "|Image_id|    Offset   |  del_Offset  | outliers |");
  EXPECT_EQ(lines[1], "|  int   |    real     |     real     |   int    |");
  for (int h = 0; h < 2; ++h) {
    std::vector<std::size_t> bars;
    // Both header lines must have their bars at the same positions, since the bars mark where the
    // table's columns begin and end.
    for (std::size_t i = 0; i < lines[h].size(); ++i) {
      if (lines[h][i] == '|') bars.push_back(i);
    }
    EXPECT_EQ(bars, std::vector<std::size_t>({0, 9, 23, 38, 49}));
  }
  EXPECT_EQ(lines[2].size(), 44u);
  TblFileInfo* info = nullptr;
  const int h = tbl_open((set.dir + "/offsets.tbl").c_str(), &info);
  ASSERT_GE(h, 0);
  const int id = tbl_column(h, "Image_id"), off = tbl_column(h, "Offset");
  const int err = tbl_column(h, "del_Offset"), out = tbl_column(h, "outliers");
  for (int row = 0; row < 2; ++row) {
    // The starting values are ones the checks below reject, so a read that reports success without
    // filling its cell still fails the test.
    int image = 0, mark = -1;
    double offset = 0.0, error = -1.0;
    ASSERT_EQ(tbl_colval(h, row, id, TBL_TYPE_INT, &image), 0);
    ASSERT_EQ(tbl_colval(h, row, off, TBL_TYPE_DOUBLE, &offset), 0);
    ASSERT_EQ(tbl_colval(h, row, err, TBL_TYPE_DOUBLE, &error), 0);
    ASSERT_EQ(tbl_colval(h, row, out, TBL_TYPE_INT, &mark), 0);
    // Table rows count from 0 but image ids from 1, so row 0 holds image 1.
    EXPECT_EQ(image, row + 1);
    // The same offset leaves the program twice, as text in the table and as pixels in the
    // corrected frame; the tolerance allows for the digits the table prints.
    EXPECT_NEAR(offset, seamtest::corrected_offset(set, "c", row), 1e-5);
    // sqrt of the inverse of the 200 overlap pixels' weights 1/2; the
    // anchor's the mean of the other's.
    EXPECT_NEAR(error, 0.1, 1e-6);
    EXPECT_EQ(mark, 0);
  }
  tbl_close(h);
}

// The cluster number goes before the extension of the file name, or at its end when there is none:
// offsets.tbl gives offsets_1.tbl, and out.d/offsets gives out.d/offsets_1 because a dot in the
// folder part does not count. Numbered tables come in addition to the full one, and only with more
// than one cluster.
TEST(SeamlevelNames, TablesAndFramesAreNamedFromTheirFileParts) {
  struct Case {
    const char* name;
    int clusters;
    std::vector<std::string> args;
    std::vector<std::string> written;  // new files, relative to the set's folder
  };
  const std::vector<Case> cases = {
      {"offsets.tbl, 3 clusters",
       3,
       {"-t", "offsets.tbl"},
       {"offsets.tbl", "offsets_1.tbl", "offsets_2.tbl", "offsets_3.tbl"}},
      {"no dot, 2 clusters", 2, {"-t", "offsets"}, {"offsets", "offsets_1", "offsets_2"}},
      {"dot in the folder only", 2, {"-t", "./offsets"}, {"offsets", "offsets_1", "offsets_2"}},
      {"dotted folder",
       2,
       {"-t", "out.d/offsets"},
       {"out.d/offsets", "out.d/offsets_1", "out.d/offsets_2"}},
      {"prefix with a folder", 1, {"-o", "out/bg"}, {"out/bg_zero_1.fits", "out/bg_zero_2.fits"}},
      {"empty prefix: tables only", 1, {"-t", "t.tbl"}, {"t.tbl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    skyweave::synth::TempDir dir;
    const SkySet set = seamtest::write_sky_set(dir.path(), clusters_spec(c.clusters));
    fs::create_directories(set.dir + "/out.d");
    fs::create_directories(set.dir + "/out");
    // Taken after the set is written, so that its own frames and lists are not counted as output.
    // The two subfolders are still empty at this point, which is why they are compared with an
    // empty listing below.
    const auto before = skyweave::testing::folder_files(set.dir);
    const auto r = seamtest::run_seamlevel(set, false, c.args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    std::vector<std::string> written;
    for (const char* sub : {"", "/out.d", "/out"}) {
      const std::string folder = set.dir + sub;
      const auto after = skyweave::testing::folder_files(folder);
      const auto fresh = skyweave::testing::new_names(
          std::string(sub).empty() ? before : skyweave::testing::FolderFiles{}, after);
      for (const std::string& n : fresh) {
        // substr(1) drops the leading slash, so "/out.d" and "offsets" join to "out.d/offsets",
        // the form used in the cases.
        written.push_back(std::string(sub).empty() ? n : std::string(sub).substr(1) + "/" + n);
      }
    }
    // The expected lists are in sorted order too. Comparing whole lists also catches a file that
    // should not have been written.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, c.written);
  }
}

// A frame list entry in a folder: the corrected frame takes its base name.
TEST(SeamlevelNames, FrameInAFolderIsWrittenUnderThePrefix) {
  skyweave::synth::TempDir dir;
  const SkySet set = seamtest::write_sky_set(dir.path(), clusters_spec(1));
  fs::create_directories(set.dir + "/dir/sub");
  fs::create_directories(set.dir + "/out");
  fs::copy_file(set.frames[0], set.dir + "/dir/sub/f1.fits");
  fs::copy_file(set.frames[1], set.dir + "/dir/sub/f2.fits");
  // Replaces the list written with the set; its entries are relative to the set's folder, where
  // the program runs.
  skyweave::synth::write_list_file(set.frame_list, {"dir/sub/f1.fits", "dir/sub/f2.fits"});
  const auto r = seamtest::run_seamlevel(set, false, {"-o", "out/bg"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // The entry's own folder dir/sub is dropped and only f1.fits is joined to the prefix, giving
  // out/bg_f1.fits.
  EXPECT_TRUE(fs::exists(set.dir + "/out/bg_f1.fits"));
  EXPECT_TRUE(fs::exists(set.dir + "/out/bg_f2.fits"));
}

// Judged by the printed text, not by the exit status. If fitsverify cannot be run, the shell's
// message lacks the wanted words and the result is false. The single quotes keep a path with
// spaces as one argument.
bool fitsverify_ok(const std::string& path) {
  const std::string command = "fitsverify -q '" + path + "' 2>&1";
  std::FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return false;
  std::string text;
  // A line longer than the buffer arrives in pieces, and appending them puts it together again.
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p) != nullptr) text += buffer;
  pclose(p);
  return text.find("verification OK") != std::string::npos;
}

// A cube comes out as its corrected first plane, two axes, its own BITPIX.
TEST(SeamlevelFrames, CubeGivesTwoAxisFrameOfItsPixelType) {
  // The three pixel types cover double, float and 16-bit integer output.
  for (const int bitpix : {-64, -32, 16}) {
    SCOPED_TRACE(bitpix);
    skyweave::synth::TempDir dir;
    SkySpec spec = clusters_spec(1);
    spec.zero_nz = 3;
    spec.zero_bitpix = bitpix;
    spec.frames[0].offset = 2.0;  // centred: +1 and -1
    const SkySet set = seamtest::write_sky_set(dir.path(), spec);
    const auto r = seamtest::run_seamlevel(set, false, {"-o", "c"});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    for (int k = 0; k < 2; ++k) {
      const std::string out = set.dir + "/c_zero_" + std::to_string(k + 1) + ".fits";
      const auto img = skyweave::synth::read_fits_image(out);
      EXPECT_EQ(img.bitpix, bitpix);
      // The input has three planes of 20 x 20; only two axes may remain, and the next check makes
      // sure no NAXIS3 card is left behind.
      EXPECT_EQ(img.naxes, std::vector<long>({20, 20}));
      EXPECT_FALSE(skyweave::synth::find_card(img.cards, "NAXIS3").has_value());
      EXPECT_TRUE(fitsverify_ok(out)) << out;
    }
    // Frame 1 lies 2 above frame 2: centred, its corrected zeros are -1.
    const auto first = skyweave::synth::read_fits_image(set.dir + "/c_zero_1.fits");
    // A 16-bit pixel holds whole numbers only, so -1 must come out exactly; the floating types get
    // room for rounding.
    EXPECT_NEAR(first.pixels[0], -1.0, bitpix == 16 ? 0.0 : 1e-5);
  }
}

}  // namespace
