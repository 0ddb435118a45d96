// tesscull's deviation images against an independent prediction: the test
// rebuilds every stack from the fixture files with its own sort, and checks
// that the tiling changes nothing, the names, and the header each image
// carries.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/common/wcstools.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::FitsImageData;
using skyweave::synth::PlacedFrame;
using skyweave::synth::read_fits_image;
using skyweave::synth::RegriddedSet;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;
using skyweave::testing::without_run_times;

// The frames reach column 90 + 63 = 153 and row 56 + 63 = 119, so they all fit on the grid. The
// offsets leave regions covered by few frames as well as deep ones, so that unjudged pixels,
// stacks of three and larger stacks are all put to the test.
constexpr long kGridX = 160, kGridY = 120, kSide = 64;
const int kOffsets[6][2] = {{0, 0}, {30, 10}, {60, 20}, {90, 40}, {20, 50}, {50, 56}};
constexpr int kSpikeFrame = 1;              // frame 2
// Frame 2 starts at (30, 10), so the spike lies at GRF (62, 56). Frames 1, 2, 3, 5 and 6 cover
// that place, frame 6 with its first row; frame 4 starts only at column 90. Moving an offset can
// change this depth.
constexpr long kSpikeX = 32, kSpikeY = 46;  // in frame 2's own pixels: five frames deep

// The seed is fixed, so each call writes the same pixels into whatever folder it is given.
// TilingChangesNothing depends on this when it compares runs made in two folders. The
// uncertainties are all 1, which is the floor that predict() applies to the spread.
RegriddedSet noisy_set(const TempDir& dir) {
  skyweave::synth::SeededRandom rng(22);
  std::vector<PlacedFrame> frames;
  for (const auto& off : kOffsets) {
    PlacedFrame f;
    f.x_offset = off[0];
    f.y_offset = off[1];
    f.nx = f.ny = kSide;
    for (long i = 0; i < kSide * kSide; ++i) {
      f.values.push_back(static_cast<float>(100.0 + rng.gaussian()));
    }
    f.uncs.assign(f.values.size(), 1.0f);
    frames.push_back(f);
  }
  frames[kSpikeFrame].values[kSpikeY * kSide + kSpikeX] += 50.0f;
  return skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(kGridX, kGridY),
                                              frames);
}

// The thresholds and uncertainties given here are the ones predict() has built in: 5 spreads above
// and below the centre, with a spread of at least 1. Change both together. Arguments in `more`
// come after the common ones.
ProgramResult cull(const TempDir& dir, std::vector<std::string> more) {
  std::vector<std::string> args = {"-f",   "grf.tbl", "-g",  "geom.tbl", "-u",  "uncs.lst",
                                   "-thr", "1",       "-sb", "5",        "-st", "5"};
  args.insert(args.end(), more.begin(), more.end());
  return skyweave::testing::run_program("tesscull", args, dir.path(), 30);
}

// Median and 1.4826 * MAD of a stack, by a full sort.
void median_mad(std::vector<double> v, double* median, double* mad) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  // The argument must already be sorted. The lambda keeps the size of the stack, which stays right
  // for the second call because the deviations replace the values one for one.
  auto mid = [n](const std::vector<double>& s) {
    return n % 2 ? s[n / 2] : 0.5 * (s[n / 2] + s[n / 2 - 1]);
  };
  *median = mid(v);
  // The deviations overwrite this function's own copy, so the caller's stack keeps its values and
  // order. They need a sort of their own: {1, 2, 9} has median 2 and deviations {1, 0, 7}, whose
  // middle value is 1 only after sorting.
  for (double& x : v) x = std::fabs(x - *median);
  std::sort(v.begin(), v.end());
  *mad = 1.4826 * mid(v);
}

// The predicted deviation images: for every GRF pixel the stack of the
// frames there (read back from their files), judged as the detector must.
std::vector<std::vector<double>> predict(const RegriddedSet& set) {
  // Reading the frames back gives the prediction the float values stored in the files, the same
  // input that tesscull gets, and not the doubles they were made from.
  std::vector<FitsImageData> frames;
  for (const std::string& f : set.frames) frames.push_back(read_fits_image(f));
  // Every pixel starts as NaN, meaning not judged, and keeps it unless its stack holds at least
  // three values.
  std::vector<std::vector<double>> out(frames.size(),
                                       std::vector<double>(kSide * kSide, std::nan("")));
  for (long gy = 0; gy < kGridY; ++gy) {
    for (long gx = 0; gx < kGridX; ++gx) {
      std::vector<double> stack;
      // Remembers the frame and the pixel each stack value came from, in the same order as the
      // stack, so that the judgement can be put back in that frame's image.
      std::vector<std::pair<std::size_t, long>> where;
      for (std::size_t k = 0; k < frames.size(); ++k) {
        const long x = gx - kOffsets[k][0], y = gy - kOffsets[k][1];
        if (x < 0 || y < 0 || x >= kSide || y >= kSide) continue;
        stack.push_back(frames[k].pixels[static_cast<std::size_t>(y * kSide + x)]);
        where.emplace_back(k, y * kSide + x);
      }
      if (stack.size() < 3) continue;
      double centre = 0, spread = 0;
      median_mad(stack, &centre, &spread);
      // A stack of exactly three takes the uncertainty 1 as its spread whatever its MAD; a larger
      // one uses its MAD unless that is below 1. So a stack of five with spread 0.8 is judged with
      // 1, and one with 1.2 keeps 1.2.
      if (stack.size() < 4 || spread < 1.0) spread = 1.0;  // the uncertainty floor
      for (std::size_t i = 0; i < where.size(); ++i) {
        const double v = stack[i];
        // The limits themselves are not outliers. With centre 100 and spread 1.2 the band is 94 to
        // 106: a value of 106 gives 0, while 112 gives (112 - 100) / 1.2 = 10. The sign tells on
        // which side of the centre the value lies.
        const bool outlier = v > centre + 5 * spread || v < centre - 5 * spread;
        out[where[i].first][static_cast<std::size_t>(where[i].second)] =
            outlier ? (v - centre) / spread : 0.0;
      }
    }
  }
  return out;
}

// Takes the frame's index from 0, while the files count from 1. The suffix is the one used when no
// -o is given.
std::string deviation_name(const TempDir& dir, std::size_t k) {
  return dir.file("frame_" + std::to_string(k + 1) + "_outlier.fits");
}

TEST(TesscullOutputs, IndependentRecomputation) {
  TempDir dir;
  const RegriddedSet set = noisy_set(dir);
  const ProgramResult r = cull(dir, {});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto predicted = predict(set);
  long judged = 0, flagged = 0;
  for (std::size_t k = 0; k < set.frames.size(); ++k) {
    SCOPED_TRACE(k + 1);
    const FitsImageData img = read_fits_image(deviation_name(dir, k));
    ASSERT_EQ(img.pixels.size(), predicted[k].size());
    long nonzero = 0, mismatches = 0;
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
      const double got = img.pixels[i], want = predicted[k][i];
      // NaN has to match NaN, since a judged pixel where none was expected is as wrong as a bad
      // value. Elsewhere the tolerance is absolute up to a deviation of 1 and relative beyond it,
      // so that a deviation of 40 may differ by 4e-5 from rounding to float.
      const bool ok = std::isnan(want)
                          ? std::isnan(got)
                          : std::fabs(got - want) <= 1e-6 * std::max(1.0, std::fabs(want));
      if (!ok) ++mismatches;
      if (!std::isnan(got)) {
        ++judged;
        if (got != 0) ++nonzero;
        // The planted spike is left out of this count, so that what remains is only the noise
        // pixels flagged by chance.
        if (got != 0 && !(k == kSpikeFrame && i == kSpikeY * kSide + kSpikeX)) ++flagged;
      }
    }
    EXPECT_EQ(mismatches, 0);
    // The header's count must agree with the image itself: outliers are its nonzero pixels, judged
    // inliers are 0 and NaN is not counted.
    EXPECT_EQ(skyweave::synth::keyword_long(img.cards, "NOUTLIER"), nonzero);
  }
  const double spike =
      read_fits_image(deviation_name(dir, kSpikeFrame)).pixels[kSpikeY * kSide + kSpikeX];
  EXPECT_GT(spike, 5.0);
  // Short stacks of Gaussian noise can have a value beyond 5 spreads now and then, so the test
  // bounds the rate at one in a thousand and does not ask for zero.
  EXPECT_LT(static_cast<double>(flagged), 0.001 * static_cast<double>(judged));
}

// Compares only the start of each card. A keyword shorter than 8 characters is therefore passed
// with its padding, as in "CD1_1   ", so that a longer keyword with the same beginning is not
// counted too.
long count_cards(const std::vector<std::string>& cards, const std::string& start) {
  return std::count_if(cards.begin(), cards.end(),
                       [&](const std::string& c) { return c.rfind(start, 0) == 0; });
}

TEST(TesscullOutputs, TilingChangesNothing) {
  TempDir one;
  const RegriddedSet set = noisy_set(one);
  ASSERT_EQ(cull(one, {}).exit_status, 0);
  // Tiles of 40 x 40 divide the 160 x 120 grid evenly; 37 does not divide 160 nor 29 divide 120,
  // so the second case also covers a grid that is no whole number of tiles.
  for (const std::vector<std::string>& tiles :
       {std::vector<std::string>{"-tx", "40", "-ty", "40"},
        std::vector<std::string>{"-tx", "37", "-ty", "29"}}) {
    SCOPED_TRACE(tiles[1] + " x " + tiles[3]);
    TempDir dir;
    noisy_set(dir);
    const ProgramResult r = cull(dir, tiles);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    // Shows that the run really went through more than one tile; without it, ignored tile options
    // would pass the comparison below.
    EXPECT_NE(r.output.find("End tile = 2 "), std::string::npos);
    for (std::size_t k = 0; k < set.frames.size(); ++k) {
      const FitsImageData a = read_fits_image(deviation_name(one, k));
      const FitsImageData b = read_fits_image(deviation_name(dir, k));
      ASSERT_EQ(a.pixels.size(), b.pixels.size());
      for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const bool same =
            (std::isnan(a.pixels[i]) && std::isnan(b.pixels[i])) || a.pixels[i] == b.pixels[i];
        ASSERT_TRUE(same) << "frame " << k + 1 << " pixel " << i;
      }
      EXPECT_EQ(skyweave::synth::keyword_long(a.cards, "NOUTLIER"),
                skyweave::synth::keyword_long(b.cards, "NOUTLIER"));
      // Each image is filled over several tiles, but its header cards must be there once, not once
      // for each tile that touched the image.
      for (const char* key : {"INT_IMG ", "NOUTLIER", "THR_OPT ", "SIGMA_B ", "CD1_1   ",
                              "COMMENT TESSCULL Module Version 4.2 image created"}) {
        EXPECT_EQ(count_cards(b.cards, key), 1) << key;
      }
    }
  }
}

// Four equal frames on a 4 x 4 grid, for the naming and header rows.
RegriddedSet small_set(const TempDir& dir, const std::vector<std::string>& extra = {}) {
  // The frames hold the constants 0, 1, 2 and 3, so each grid pixel has a stack of four. The extra
  // cards go into every frame's header.
  std::vector<PlacedFrame> frames;
  for (int k = 0; k < 4; ++k) {
    PlacedFrame f;
    f.nx = f.ny = 4;
    f.values.assign(16, static_cast<float>(k));
    f.extra_cards = extra;
    frames.push_back(f);
  }
  return skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(4, 4), frames);
}

TEST(TesscullOutputs, Naming) {
  struct NameRow {
    const char* what;
    std::vector<std::string> args;
    std::string first_output;  // frame_1's deviation image, relative to the folder
  };
  // A folder in the prefix moves the output there and only its last part becomes the suffix. With
  // a list, the names are taken as written and the prefix has no part in them.
  const std::vector<NameRow> rows = {
      {"PREFIX outlier", {}, "frame_1_outlier.fits"},
      {"PREFIX out/cull", {"-o", "out/cull"}, "out/frame_1_cull.fits"},
      {"a list of names", {"-l", "names.lst", "-o", "ignored"}, "dev/first.fits"},
  };
  for (const NameRow& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    small_set(dir);
    std::system(("mkdir -p " + dir.file("out") + " " + dir.file("dev")).c_str());
    skyweave::synth::write_text_file(dir.file("names.lst"),
                                     "dev/first.fits\ndev/b.fits\ndev/c.fits\ndev/d.fits\n");
    std::vector<std::string> args = {"-f", "grf.tbl", "-g", "geom.tbl"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const ProgramResult r = skyweave::testing::run_program("tesscull", args, dir.path(), 20);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    EXPECT_TRUE(std::ifstream(dir.file(row.first_output)).good());
  }
  // A frame name without '.' keeps its whole base name.
  TempDir dir;
  // Here -g gets a plain list of the renamed frames in place of the geometry table.
  const RegriddedSet set = small_set(dir);
  std::string list;
  for (std::size_t k = 0; k < set.frames.size(); ++k) {
    const std::string bare = dir.file("raw" + std::to_string(k + 1));
    std::rename(set.frames[k].c_str(), bare.c_str());
    list += bare + "\n";
  }
  skyweave::synth::write_text_file(dir.file("frames.lst"), list);
  const ProgramResult r = skyweave::testing::run_program(
      "tesscull", {"-f", "grf.tbl", "-g", "frames.lst"}, dir.path(), 20);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(std::ifstream(dir.file("raw1_outlier.fits")).good());
}

// A second run over the first run's outputs succeeds and writes the same
// bytes (but for the cards that hold the time of the run), whether the
// outputs are named by a list or by the prefix; a list that names an input
// of the run is still refused.
TEST(TesscullOutputs, RerunOverItsOwnOutputsWritesTheSameFiles) {
  struct RerunRow {
    const char* what;
    std::vector<std::string> args;
    int exit_status;      // of both runs
    const char* printed;  // by the second run
  };
  const std::vector<RerunRow> rows = {
      {"a list of names", {"-l", "names.lst"}, 0, ""},
      {"a prefix", {"-o", "cull"}, 0, ""},
      {"a list naming the frames",
       {"-l", "frames_again.lst"},
       64,
       ": names an input of this run\n"},
  };
  for (const RerunRow& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    const RegriddedSet set = small_set(dir);
    skyweave::synth::write_text_file(dir.file("names.lst"), "a.fits\nb.fits\nc.fits\nd.fits\n");
    std::string frames;
    for (const std::string& frame : set.frames) frames += frame + "\n";
    skyweave::synth::write_text_file(dir.file("frames_again.lst"), frames);
    std::vector<std::string> args = {"-f", "grf.tbl", "-g", "geom.tbl"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    // Taken after the lists are written, so that only what the first run creates counts as new.
    const auto fixture = skyweave::testing::folder_files(dir.path());
    const ProgramResult first = skyweave::testing::run_program("tesscull", args, dir.path(), 20);
    ASSERT_EQ(first.exit_status, row.exit_status) << first.output;
    const auto before = skyweave::testing::folder_files(dir.path());
    // four deviation images, or none when refused
    EXPECT_EQ(skyweave::testing::new_names(fixture, before).size(), row.exit_status == 0 ? 4u : 0u);
    const ProgramResult second = skyweave::testing::run_program("tesscull", args, dir.path(), 20);
    EXPECT_EQ(second.exit_status, row.exit_status) << second.output;
    EXPECT_NE(second.output.find(row.printed), std::string::npos) << second.output;
    // Compares the folder after the first run with the folder after the second. This covers the
    // frames and lists too, so a second run that touched an input would also fail here.
    skyweave::testing::expect_folder_kept(
        without_run_times(before), without_run_times(skyweave::testing::folder_files(dir.path())));
  }
}

// Joins the cards into one header string and closes it with an END card of 3 + 77 = 80 characters,
// the length of a FITS card, because the WCS library looks for END to find where the header stops.
// The result is null when the header gives no WCS, so callers must check it before use.
skyweave::WcsPtr wcs_of(const std::string& path) {
  std::string header;
  for (const std::string& c : skyweave::synth::read_fits_cards(path)) header += c;
  header += std::string("END") + std::string(77, ' ');
  return skyweave::WcsPtr(wcsinit(header.c_str()));
}

// Removes the cards whose text starts with the key, from the description only; a file changes when
// it is next written from it. A key that is not there leaves the list as it was.
void drop_card(skyweave::synth::FrameDescription* f, const std::string& key) {
  auto& cards = f->extra_cards;
  cards.erase(std::remove_if(cards.begin(), cards.end(),
                             [&](const std::string& c) { return c.rfind(key, 0) == 0; }),
              cards.end());
}

TEST(TesscullOutputs, Headers) {
  TempDir dir;
  // REST_DEC is given and REST_RA is not, to show that a keyword the frame has is carried over
  // once and one it lacks is left out without an error.
  const RegriddedSet set = small_set(dir, {skyweave::synth::fits_card("REST_DEC", 2.5, "dec")});
  // Frame 2 without REFINED, frame 3 without TWRPOFFX: the latter cannot get
  // an image.
  auto bare = skyweave::synth::regridded_frame(set.grid, 0, 0, 4, 4);
  drop_card(&bare, "REFINED");
  // This description is built anew and lacks the extra card that small_set() gave the frames, so
  // the card is added again before frame 2 is overwritten.
  bare.extra_cards.push_back(skyweave::synth::fits_card("REST_DEC", 2.5, "dec"));
  skyweave::synth::write_float_image(set.frames[1], bare, std::vector<float>(16, 1.0f));
  const ProgramResult ok = skyweave::testing::run_program(
      "tesscull", {"-f", "grf.tbl", "-g", "geom.tbl"}, dir.path(), 20);
  ASSERT_EQ(ok.exit_status, 0) << ok.output;
  const auto cards = skyweave::synth::read_fits_cards(dir.file("frame_2_outlier.fits"));
  EXPECT_EQ(count_cards(cards, "REST_DEC"), 1);
  EXPECT_EQ(count_cards(cards, "REST_RA "), 0);
  EXPECT_EQ(count_cards(cards, "REFINED "), 0);
  const auto cd = skyweave::synth::find_card(cards, "CD1_1");
  ASSERT_TRUE(cd.has_value());
  EXPECT_NE(cd->find("CD matrix element with Pointing Recon"), std::string::npos);
  EXPECT_EQ(skyweave::synth::keyword_string(cards, "BUNIT"), "");
  EXPECT_EQ(skyweave::synth::keyword_string(cards, "INT_IMG"), "frame_2.fits");
  // At five pixels the image's world coordinates are its frame's.
  skyweave::WcsPtr a = wcs_of(set.frames[1]), b = wcs_of(dir.file("frame_2_outlier.fits"));
  ASSERT_TRUE(a && b);
  // The four corner pixels and the centre of the 4 x 4 image, in FITS coordinates, which put the
  // middle of the first pixel at 1; the centre is therefore (1 + 4) / 2 = 2.5.
  for (const auto& p : {std::pair{1.0, 1.0}, {4.0, 1.0}, {1.0, 4.0}, {4.0, 4.0}, {2.5, 2.5}}) {
    double ra1 = 0, dec1 = 0, ra2 = 0, dec2 = 0;
    pix2wcs(a.get(), p.first, p.second, &ra1, &dec1);
    pix2wcs(b.get(), p.first, p.second, &ra2, &dec2);
    EXPECT_NEAR(ra1, ra2, 1e-10);
    EXPECT_NEAR(dec1, dec2, 1e-10);
  }
  // fitsverify is run only where it is installed; the other header checks do not depend on it.
  if (std::ifstream("/usr/bin/fitsverify").good()) {
    const ProgramResult verify = skyweave::testing::run_program(
        "/usr/bin/fitsverify", {"-q", dir.file("frame_2_outlier.fits")}, dir.path(), 20);
    EXPECT_EQ(verify.exit_status, 0) << verify.output;
  }

  auto no_offset = skyweave::synth::regridded_frame(set.grid, 0, 0, 4, 4);
  drop_card(&no_offset, "TWRPOFFX");
  skyweave::synth::write_float_image(set.frames[2], no_offset, std::vector<float>(16, 2.0f));
  // A new prefix keeps this run's names apart from the first run's. Otherwise
  // frame_3_outlier.fits, written while the frame was still whole, would be found by the last
  // check.
  const ProgramResult bad = skyweave::testing::run_program(
      "tesscull", {"-f", "grf.tbl", "-g", "geom.tbl", "-o", "second"}, dir.path(), 20);
  EXPECT_EQ(bad.exit_status, 64);
  EXPECT_NE(bad.output.find("stat 202 for kwd [TWRPOFFX]\n"), std::string::npos) << bad.output;
  EXPECT_NE(bad.output.find("tesscull Error Message      0x0007: BAD_KEYWORD_WRITE.\n"),
            std::string::npos);
  EXPECT_NE(bad.output.find("tesscull Error in Function  0x001d: COPY_HDR.\n"), std::string::npos);
  EXPECT_NE(bad.output.find("Error in writing out the output file ["), std::string::npos);
  EXPECT_FALSE(std::ifstream(dir.file("frame_3_second.fits")).good());
}

}  // namespace

namespace {

// A deviation image whose pixels cannot all be written (a file-size limit
// between the two images' sizes, as on a full disk) stops the run with
// WRITE_DATA in OUTPUT; the image written before it stays, the failed one
// leaves no file and the older file of its name is kept.
TEST(TesscullOutputs, FailedPixelWrite) {
  TempDir dir;
  PlacedFrame small, large;
  small.nx = small.ny = 4;
  small.values.assign(16, 1.0f);
  large.nx = large.ny = 40;
  large.values.assign(1600, 2.0f);
  skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(40, 40),
                                       {small, large});
  const std::vector<std::string> args = {"-f", "grf.tbl", "-g", "geom.tbl"};
  // A run without limits comes first, only to learn the sizes of the two images. Two frames make
  // stacks too small to judge, yet both images are written.
  ASSERT_EQ(skyweave::testing::run_program("tesscull", args, dir.path(), 20).exit_status, 0);
  struct stat first {
  }, second{};
  ASSERT_EQ(stat(dir.file("frame_1_outlier.fits").c_str(), &first), 0);
  ASSERT_EQ(stat(dir.file("frame_2_outlier.fits").c_str(), &second), 0);
  ASSERT_GT(second.st_size, first.st_size);
  // Removing the small image means that finding it later proves the limited run wrote it. The text
  // put in the large one's place shows whether a failed write touches the older file.
  std::remove(dir.file("frame_1_outlier.fits").c_str());
  skyweave::synth::write_text_file(dir.file("frame_2_outlier.fits"), "older");
  skyweave::testing::ProgramLimits limits;
  // FITS files grow in blocks of 2880 bytes, so the larger image is at least 2880 bytes longer
  // than the smaller. With 1000 bytes to spare the first fits and the second does not.
  limits.file_size = first.st_size + 1000;
  const auto r = skyweave::testing::run_program_limited("tesscull", args, dir.path(), limits);
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("tesscull Error Message      0x0002: WRITE_DATA.\n"
                          "tesscull Error in Function  0x001f: OUTPUT.\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Error in writing out the output file [frame_2_outlier.fits]\n"),
            std::string::npos);
  EXPECT_EQ(read_fits_image(dir.file("frame_1_outlier.fits")).pixels.size(), 16u);
  EXPECT_EQ(skyweave::synth::read_text_file(dir.file("frame_2_outlier.fits")), "older");
}

// A run over tiles that fails at its last tile (the one frame there has no
// pixels to read) puts under its name only the image whose frame no later
// tile overlaps; the image of the frame that spans every tile had only its
// first three tiles written, so it stays temporary and is removed, and the
// older file of its name is kept.
TEST(TesscullOutputs, FailureAtALaterTileLeavesNoPartImage) {
  // With tiles of 10 columns the grid has four tiles. The spanning frame meets all of them,
  // `first` (frame 2) only tile 1 and `last` (frame 3) only tile 4, so frame 2's image is complete
  // long before the failure and frame 1's never is.
  TempDir dir;
  PlacedFrame spanning, first, last;
  spanning.nx = 40;
  first.nx = last.nx = 10;
  last.x_offset = 30;
  for (PlacedFrame* f : {&spanning, &first, &last}) {
    f->ny = 20;
    f->values.assign(static_cast<std::size_t>(f->nx * f->ny), 1.0f);
  }
  skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(40, 20),
                                       {spanning, first, last});
  // frame_3.fits loses its data unit: its header still reads.
  const std::string cut = dir.file("frame_3.fits");
  struct stat whole {};
  ASSERT_EQ(stat(cut.c_str(), &whole), 0);
  // The 10 x 20 float pixels take 800 bytes, padded to one FITS block of 2880, so cutting the last
  // 2880 bytes removes the whole data unit and leaves the header intact.
  ASSERT_EQ(truncate(cut.c_str(), whole.st_size - 2880), 0);
  skyweave::synth::write_text_file(dir.file("frame_1_outlier.fits"), "older");
  // Taken after the cut and after the older file is written, so both belong to the state that the
  // failed run has to preserve.
  const auto before = skyweave::testing::folder_files(dir.path());
  const auto r = skyweave::testing::run_program(
      "tesscull", {"-f", "grf.tbl", "-g", "geom.tbl", "-tx", "10", "-ty", "20"}, dir.path(), 20);
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("tesscull Error in Function  0x0014: READ_DATA.\n"), std::string::npos)
      << r.output;
  // Tiles 1 to 3 must finish and tile 4 must not, which places the failure at the first read of
  // the cut frame's pixels and not at the start of the run.
  EXPECT_NE(r.output.find("End tile = 3 "), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("End tile = 4 "), std::string::npos) << r.output;
  // Only frame 2's image, complete after the first tile, is new.
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()),
                                        {"frame_2_outlier.fits"});
  // All 10 x 20 = 200 pixels of frame 2's image can be read back, so the file kept under its name
  // is whole.
  EXPECT_EQ(read_fits_image(dir.file("frame_2_outlier.fits")).pixels.size(), 200u);
}

}  // namespace
