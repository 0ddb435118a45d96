// hitcount as a program: every table cell against the test's own
// union-find labelling of designed masks (both modes, both neighbour
// rules), the small cases of the rates, bins and patterns, the mends, and
// the errors that end a run before any table is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "frametools/common/tests/frame_tool_test_support.h"
#include "synth/fits_frames.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/astropy_table.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::FrameDescription;
using skyweave::synth::MaskBits;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// Bit 15 is held as the negative value a signed 16-bit pixel has, so ORing it with lower bits
// gives the stored pixel value directly: -32768 | 8 | 1 = -32759. Written as +32768 it would fall
// outside the 16-bit range, and the & and == tests of the model would no longer agree with a
// sign-extended short.
constexpr long kBit0 = 1, kBit3 = 8, kBit15 = -32768;  // bit 15 of a signed 16-bit mask
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ProgramResult run(const TempDir& d, std::vector<std::string> args) {
  return frametools_test::run_tool("hitcount", d, std::move(args));
}

// A table read back cell by cell, its columns found by name.
struct Table {
  // Cells stay as text, so a test can compare a label exactly or choose the numeric conversion
  // itself.
  skyweave::testing::TarnCells cells;
  explicit Table(const std::string& path) : cells(skyweave::testing::read_tarn_cells(path)) {}
  size_t rows() const { return cells.rows.size(); }
  // A missing column records a failure and yields names.size(); text() then looks that index up
  // with at(), which throws for a row no longer than the header instead of reading a wrong cell.
  size_t col(const std::string& name) const {
    auto it = std::find(cells.names.begin(), cells.names.end(), name);
    EXPECT_NE(it, cells.names.end()) << name;
    return static_cast<size_t>(it - cells.names.begin());
  }
  const std::string& text(size_t row, const std::string& name) const {
    return cells.rows.at(row).at(col(name));
  }
  long integer(size_t row, const std::string& name) const { return std::stol(text(row, name)); }
  // strtod also accepts the text of an infinity, which the energy-versus-size table holds when a
  // hit contains an infinite pixel.
  double number(size_t row, const std::string& name) const {
    return std::strtod(text(row, name).c_str(), nullptr);
  }
};

// One frame: mask bits, companion image and EXPTIME (NaN: no keyword).
struct Frame {
  long nx = 64, ny = 64;
  std::vector<MaskBits> bits;
  // May stay empty: write_frames then writes an image of ones, while the model takes the energies
  // as 0. A frame whose energies or pixel values are compared with the model therefore needs a
  // filled image.
  std::vector<float> image;
  // NaN stands for a mask without the keyword, and the model then uses 1 second. An explicit 0
  // does write the keyword, and the model has no special case for it: its weight would be 0 and 1
  // / weight infinite.
  double exptime = kNaN;
};

FrameDescription description(const Frame& f) {
  FrameDescription d;
  d.nx = f.nx;
  d.ny = f.ny;
  if (!std::isnan(f.exptime)) d.extra_cards.push_back(skyweave::synth::fits_card("EXPTIME", f.exptime));
  return d;
}

std::vector<long> mask_values(const Frame& f) {
  std::vector<long> m(static_cast<size_t>(f.nx * f.ny), 0);
  // Several entries may name the same pixel, and their bits are combined, as when a scattered
  // pixel of designed_frame lands on a designed group. Coordinates are not checked here, so an
  // entry must lie inside nx by ny.
  for (const MaskBits& b : f.bits) m[static_cast<size_t>(b.iy * f.nx + b.ix)] |= b.bits;
  return m;
}

// Writes the frames' masks (BITPIX `bitpix`) and images and their lists.
void write_frames(const TempDir& d, const std::vector<Frame>& frames, int bitpix = 16,
                  const std::string& tag = "") {
  std::vector<std::string> masks, images;
  for (size_t k = 0; k < frames.size(); ++k) {
    // The tag goes into the mask names and the mask list alone. A second call in the same
    // directory with another tag keeps the earlier masks but rewrites the images and images.lst.
    const std::string m = "mask" + tag + std::to_string(k) + ".fits";
    const std::string i = "image" + std::to_string(k) + ".fits";
    skyweave::synth::write_mask(d.file(m), description(frames[k]), frames[k].bits, bitpix);
    std::vector<float> image = frames[k].image;
    if (image.empty()) image.assign(static_cast<size_t>(frames[k].nx * frames[k].ny), 1.0f);
    skyweave::synth::write_float_image(d.file(i), description(frames[k]), image);
    masks.push_back(m);
    images.push_back(i);
  }
  skyweave::synth::write_list_file(d.file("masks" + tag + ".lst"), masks);
  skyweave::synth::write_list_file(d.file("images.lst"), images);
}

// -------------------------------------------------------------- the model

// The test's own groups: union-find over the pixels that pass a test,
// joined to their 4 or 8 neighbours.
struct Group {
  int size = 0;
  double energy = 0.0;
  std::vector<size_t> pixels;
};

// Labels in two sweeps: the first links neighbouring passing pixels into trees, the second gathers
// each passing pixel under its tree's root. This shares no code or method with the tool's seeded
// fill, so a mistake in the fill is not repeated in the expected values.
std::vector<Group> label(const Frame& f, const std::function<bool(long)>& passes, bool corners) {
  const std::vector<long> m = mask_values(f);
  const size_t n = m.size();
  std::vector<size_t> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  // Walks up to the root and, on the way, points visited pixels at their grandparents. That
  // shortens later walks without changing which root a pixel has.
  std::function<size_t(size_t)> root = [&](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  // The bounds are tested before the mask is indexed, and the order matters: for x = -1 the index
  // would otherwise be negative or land on the end of the previous row.
  auto ok = [&](long x, long y) { return x >= 0 && y >= 0 && x < f.nx && y < f.ny && passes(m[static_cast<size_t>(y * f.nx + x)]); };
  for (long y = 0; y < f.ny; ++y) {
    for (long x = 0; x < f.nx; ++x) {
      if (!ok(x, y)) continue;
      // Only neighbours already scanned are listed, left and above first, then the two upper
      // corners, so a loop over the first two gives the sides-only rule. The other directions are
      // covered when the later pixel is reached: (15, 50) and (16, 51) are linked while the scan
      // stands on (16, 51).
      const long nb[4][2] = {{x - 1, y}, {x, y - 1}, {x - 1, y - 1}, {x + 1, y - 1}};
      for (int k = 0; k < (corners ? 4 : 2); ++k) {
        // The neighbour's root is hung below the current pixel's root. If both pixels already
        // share a root, it is assigned to itself, so no cycle can form.
        if (ok(nb[k][0], nb[k][1])) parent[root(static_cast<size_t>(nb[k][1] * f.nx + nb[k][0]))] = root(static_cast<size_t>(y * f.nx + x));
      }
    }
  }
  // Groups come out in order of their root index, which need not be the order in which the tool
  // finds them. The checks use counts and sums, so they do not depend on it.
  std::map<size_t, Group> groups;
  for (size_t i = 0; i < n; ++i) {
    if (!passes(m[i])) continue;
    Group& g = groups[root(i)];
    ++g.size;
    g.pixels.push_back(i);
    // A NaN pixel still counts in the size and adds nothing to the energy, matching stored_flux in
    // the tool, which turns NaN into 0. An infinity is added as it is and makes the whole hit
    // infinite.
    if (!f.image.empty() && !std::isnan(f.image[i])) g.energy += f.image[i];
  }
  std::vector<Group> out;
  for (auto& [r, g] : groups) out.push_back(g);
  return out;
}

// One group as a list holds it. The weight is the number of frames times the exposure time of the
// hit's own frame, and pixel_values has one entry a pixel, with NaN already replaced by 0.
struct Hit {
  int size;
  double energy, weight;
  std::vector<float> pixel_values;
};

// The lists of the run: one a bit (0, 3), any bit, all bits.
std::vector<std::vector<Hit>> model_lists(const std::vector<Frame>& frames, long pattern,
                                          const std::vector<long>& bits, bool corners,
                                          std::vector<std::vector<int>>* pixels_per_frame) {
  // The order of the tests fixes the order of the lists, and it has to match scan_frame: the
  // single bits ascending, then any bit, then all bits. kListColumns and the row names in
  // check_statistics follow the same order.
  std::vector<std::function<bool(long)>> tests;
  for (long b : bits) tests.push_back([b](long m) { return (m & b) != 0; });
  tests.push_back([pattern](long m) { return (m & pattern) != 0; });
  tests.push_back([pattern](long m) { return (m & pattern) == pattern; });
  std::vector<std::vector<Hit>> lists(tests.size());
  for (const Frame& f : frames) {
    // With three frames of 100 s, 50 s and no keyword the weights are 300, 150 and 3, so a hit in
    // the last frame adds 1/3 to the rate and one in the first only 1/300.
    const double weight = frames.size() * (std::isnan(f.exptime) ? 1.0 : f.exptime);
    std::vector<int> row;
    for (size_t l = 0; l < tests.size(); ++l) {
      int total = 0;
      for (const Group& g : label(f, tests[l], corners)) {
        Hit h{g.size, g.energy, weight, {}};
        // A NaN pixel enters the pixel histogram as 0 and is not left out. In kPixelBins that is
        // (0 + 20) / 10 = 2, so it counts in bin 2.
        for (size_t i : g.pixels) h.pixel_values.push_back(f.image.empty() || std::isnan(f.image[i]) ? 0.0f : f.image[i]);
        lists[l].push_back(h);
        total += g.size;
      }
      row.push_back(total);
    }
    pixels_per_frame->push_back(row);
  }
  return lists;
}

// Values outside the range are kept in the end bins. The negated comparison also sends NaN to bin
// 0, and the upper test comes before the cast because converting an infinite or too large double
// to int is undefined. With kHitBins a bin is 50 wide: 125 gives 2.5 and bin 2, while 3000 gives
// 60 and ends in bin 7.
int model_bin(double value, double min, double max, int bins) {
  const double q = (value - min) / ((max - min) / bins);
  if (!(q > 0.0)) return 0;
  if (q >= bins) return bins - 1;
  return static_cast<int>(q);
}

// Floats as the table prints them ("%5.3e"): equal within the last digit.
void expect_printed(double expected, double got, const std::string& what) {
  // Infinities need an exact comparison, since the difference of two equal infinities is NaN and
  // would fail any tolerance.
  if (std::isinf(expected)) {
    EXPECT_EQ(expected, got) << what;
    return;
  }
  // Three decimals of the mantissa are off by at most 0.0005, which is relatively largest for a
  // mantissa near 1: 1.0004 may be printed as 1.000e+00. The factor is slightly above 5e-4 to
  // leave room for the conversion to float.
  EXPECT_NEAR(got, expected, 5.01e-4 * std::fabs(expected) + 1e-30) << what;
}

// ----------------------------------------------------------- the fixture

void put(Frame& f, long x, long y, long bits) { f.bits.push_back(MaskBits{x, y, bits}); }

// Designed groups in bits 0, 3 and 15, and seeded scattered pixels.
Frame designed_frame(int k) {
  // Mixes fixed shapes with scattered pixels that may touch or overlap them, so expected counts
  // have to come from label() and cannot be read off the shapes. The result depends on k alone,
  // which lets the checks rebuild the frames that were written.
  Frame f;
  put(f, 10, 10, kBit0);                                            // single pixels
  put(f, 20, 12, kBit3);
  put(f, 30, 14, kBit0 | kBit3 | kBit15);
  for (auto [x, y] : {std::pair{5, 30}, {5, 31}, {5, 32}, {6, 32}}) put(f, x, y, kBit0);  // L
  for (auto [x, y] : {std::pair{40, 40}, {41, 40}, {41, 41}}) put(f, x, y, kBit3 | kBit15);
  for (int y = 5; y < 10; ++y) put(f, 50, y, kBit0 | kBit3);          // 5-pixel line
  // These two pixels touch only at a corner: sides_and_corners gives one hit of size 2, sides_only
  // two hits of size 1.
  put(f, 15, 50, kBit0);                                            // corner pair
  put(f, 16, 51, kBit0);
  // Runs along y = 0, y = 63, x = 0 and x = 63 make the fill look at neighbours outside the frame;
  // the run at y = 63 starts in the corner pixel (0, 63), which has two such sides.
  for (int x = 20; x < 25; ++x) put(f, x, 0, kBit3);                // the four borders
  for (int x = 0; x < 4; ++x) put(f, x, 63, kBit0);
  for (int y = 40; y < 44; ++y) put(f, 0, y, kBit0 | kBit15);
  for (int y = 10; y < 13; ++y) put(f, 63, y, kBit3);
  // The middle pixel belongs to several lists: bit 0 gives a hit of size 2, bit 3 another of size
  // 2, any bit one of size 3, and all bits none, as bit 15 is missing. Labels left over from the
  // bit 0 pass would make the later hits too small.
  put(f, 25, 25, kBit0);                                            // two bits on one pixel
  put(f, 26, 25, kBit0 | kBit3);
  put(f, 27, 25, kBit3);
  // One generator supplies the scattered pixels and then the image, so adding or removing a draw
  // also changes the image values after it.
  skyweave::synth::SeededRandom random(100 + k);
  const long choices[] = {kBit0, kBit3, kBit15, kBit0 | kBit3, kBit0 | kBit3 | kBit15};
  for (int i = 0; i < 40; ++i) {
    put(f, 30 + static_cast<long>(random.uniform(0, 30)), 30 + static_cast<long>(random.uniform(0, 30)),
        choices[static_cast<int>(random.uniform(0, 5))]);
  }
  f.image.resize(static_cast<size_t>(f.nx * f.ny));
  for (float& v : f.image) v = static_cast<float>(50.0 + 20.0 * random.gaussian());
  // This is pixel (50, 5), the top of the five-pixel line. It puts its own value above 120 and the
  // energy of its hit, about 3200, above 400, so both histograms have to use their last bin.
  f.image[5 * 64 + 50] = 3000.0f;  // far above the histograms' range
  return f;
}

std::vector<Frame> designed_frames() {
  std::vector<Frame> frames = {designed_frame(0), designed_frame(1), designed_frame(2)};
  frames[0].exptime = 100.0;
  frames[1].exptime = 50.0;
  // Pixel (10, 10) is a designed single pixel of bit 0, so the NaN reaches the energies: its hit
  // has size 1 and energy 0.
  frames[0].image[10 * 64 + 10] = std::numeric_limits<float>::quiet_NaN();  // a flagged pixel
  // Pixel (20, 12) is a designed single pixel of bit 3. Its infinite energy makes the mean for
  // size 1 infinite in the bit_3 and any_bit columns, and it falls in the last bin of both
  // histograms.
  frames[1].image[12 * 64 + 20] = std::numeric_limits<float>::infinity();   // a flagged pixel
  return frames;
}

// Bit 15 is in the pattern but has no entry here: requested_bits stops at bit 14, so bit 15 gets
// no list of its own and takes part only in the any-bit and all-bits tests.
const std::vector<long> kBits = {kBit0, kBit3};
const std::vector<std::string> kListColumns = {"bit_0", "bit_3", "any_bit", "all_bits"};
constexpr long kPattern = -32759;  // bits 15, 3 and 0

struct Binning {
  double min, max;
  int bins;
};
// These ranges repeat the options in image_mode_args and have to change with them. Bins are 50
// wide for hits and 10 wide for pixels.
constexpr Binning kHitBins{0.0, 400.0, 8};
constexpr Binning kPixelBins{-20.0, 120.0, 14};

// The lower pixel limit is absent on purpose of the table ranges: run_designed supplies
// Pixel_Min_Energy = -20 through the namelist, so a run in image mode draws its settings from both
// sources.
std::vector<std::string> image_mode_args() {
  return {"-ii", "images.lst", "-ore", "hit_energy.tbl", "-ope", "pixel_energy.tbl",
          "-oevs", "energy_size.tbl", "-rhnbins", "8", "-rhmaxe", "400", "-rhmine", "0",
          "-pixnbins", "14", "-pixmaxe", "120"};
}

ProgramResult run_designed(const TempDir& d, bool corners, bool image_mode,
                           const std::string& masks = "masks.lst") {
  // The pattern is given as signed decimal text and must equal kPattern, or the model and the tool
  // would test different bits.
  skyweave::synth::write_text_file(
      d.file("hc.nl"), skyweave::synth::class_namelist(
                         "HITCOUNT", {{"Bit_Pattern", "-32759"}, {"Pixel_Min_Energy", "-20"}}));
  std::vector<std::string> args = {"-n", "hc.nl", "-i", masks, "-os", "stat.tbl", "-or",
                                   "size.tbl", "-opf", "frames.tbl", "-tyn",
                                   corners ? "sides_and_corners" : "sides_only"};
  if (image_mode) {
    const std::vector<std::string> more = image_mode_args();
    args.insert(args.end(), more.begin(), more.end());
  }
  return run(d, args);
}

void check_statistics(const TempDir& d, const std::vector<std::vector<Hit>>& lists) {
  const Table stat(d.file("stat.tbl"));
  ASSERT_EQ(stat.rows(), 4u);
  // The statistics table labels its rows "0" and "anybit", unlike the columns "bit_0" and
  // "any_bit" of the other tables, so kListColumns cannot be used here.
  const std::vector<std::string> names = {"0", "3", "anybit", "allbits"};
  for (size_t l = 0; l < lists.size(); ++l) {
    long pixels = 0;
    double a = 0, b = 0;
    for (const Hit& h : lists[l]) {
      pixels += h.size;
      a += 1.0 / h.weight;
      b += h.size / h.weight;
    }
    EXPECT_EQ(stat.text(l, "bit"), names[l]);
    EXPECT_EQ(stat.integer(l, "N_radhits"), static_cast<long>(lists[l].size())) << l;
    EXPECT_EQ(stat.integer(l, "N_pixels"), pixels) << l;
    // The sum is rounded once, after adding up the hits. Rounding each term would give 0 for any
    // weight above 2.
    EXPECT_EQ(stat.integer(l, "N_RH/frame/sec"), static_cast<long>(a + 0.5)) << l;
    EXPECT_EQ(stat.integer(l, "N_PX/frame/sec"), static_cast<long>(b + 0.5)) << l;
  }
}

void check_sizes(const TempDir& d, const std::vector<std::vector<Hit>>& lists, bool energies) {
  // The ordered map gives the row order the table must have: ascending sizes, one row for a size
  // found in at least one list, with zero counts for the lists that lack it.
  std::map<int, std::vector<std::pair<int, double>>> by_size;  // size -> per list (count, energy)
  for (size_t l = 0; l < lists.size(); ++l) {
    for (const Hit& h : lists[l]) {
      auto& row = by_size[h.size];
      // Sets up the pairs on the first hit of a size; for later hits the row already has this
      // length and keeps its sums.
      row.resize(lists.size());
      ++row[l].first;
      row[l].second += h.energy;
    }
  }
  const Table sizes(d.file("size.tbl"));
  ASSERT_EQ(sizes.rows(), by_size.size());
  size_t r = 0;
  for (const auto& [size, row] : by_size) {
    EXPECT_EQ(sizes.integer(r, "id"), static_cast<long>(r));
    EXPECT_EQ(sizes.integer(r, "radhit_size"), size);
    for (size_t l = 0; l < lists.size(); ++l) EXPECT_EQ(sizes.integer(r, kListColumns[l]), row[l].first);
    ++r;
  }
  if (!energies) return;
  const Table means(d.file("energy_size.tbl"));
  ASSERT_EQ(means.rows(), by_size.size());
  r = 0;
  for (const auto& [size, row] : by_size) {
    EXPECT_EQ(means.integer(r, "radhit_size"), size);
    for (size_t l = 0; l < lists.size(); ++l) {
      // A list without hits of this size is expected to show 0, which also avoids a division by
      // zero.
      const double mean = row[l].first > 0 ? row[l].second / row[l].first : 0.0;
      expect_printed(mean, means.number(r, kListColumns[l]), "size " + std::to_string(size));
    }
    ++r;
  }
}

// Works for both histograms, as name picks the column of bin centres. The centre of bin r is min +
// (r + 0.5) * width: for kPixelBins the first is -20 + 5 = -15.
void check_histogram(const std::string& path, const std::string& name, Binning b,
                     const std::vector<std::vector<double>>& values) {
  const Table h(path);
  ASSERT_EQ(h.rows(), static_cast<size_t>(b.bins));
  std::vector<std::vector<long>> counts(values.size(), std::vector<long>(static_cast<size_t>(b.bins)));
  for (size_t l = 0; l < values.size(); ++l)
    for (double v : values[l]) ++counts[l][static_cast<size_t>(model_bin(v, b.min, b.max, b.bins))];
  for (size_t r = 0; r < h.rows(); ++r) {
    EXPECT_EQ(h.integer(r, "id"), static_cast<long>(r));
    expect_printed((r + 0.5) * (b.max - b.min) / b.bins + b.min, h.number(r, name), name);
    for (size_t l = 0; l < values.size(); ++l) EXPECT_EQ(h.integer(r, kListColumns[l]), counts[l][r]) << name << " bin " << r;
  }
}

void check_designed_run(const TempDir& d, bool corners, bool image_mode) {
  // Built anew instead of being passed in. This works because the seeds are fixed; a test that
  // alters a frame before writing it cannot use this check unless the change is made here too.
  const std::vector<Frame> frames = designed_frames();
  std::vector<std::vector<int>> per_frame;
  const auto lists = model_lists(frames, kPattern, kBits, corners, &per_frame);
  check_statistics(d, lists);
  check_sizes(d, lists, image_mode);
  const Table pf(d.file("frames.tbl"));
  ASSERT_EQ(pf.rows(), frames.size());
  for (size_t k = 0; k < frames.size(); ++k) {
    // Frame ids count from 1 while table rows count from 0.
    EXPECT_EQ(pf.integer(k, "frame_id"), static_cast<long>(k + 1));
    for (size_t l = 0; l < kListColumns.size(); ++l) EXPECT_EQ(pf.integer(k, kListColumns[l]), per_frame[k][l]);
  }
  if (!image_mode) return;
  // A hit gives one entry to the first histogram and one a pixel to the second, so the pixel
  // histogram of a list sums to its N_pixels.
  std::vector<std::vector<double>> hit_energies(lists.size()), pixel_values(lists.size());
  for (size_t l = 0; l < lists.size(); ++l) {
    for (const Hit& h : lists[l]) {
      hit_energies[l].push_back(h.energy);
      pixel_values[l].insert(pixel_values[l].end(), h.pixel_values.begin(), h.pixel_values.end());
    }
  }
  check_histogram(d.file("hit_energy.tbl"), "radhit_energy", kHitBins, hit_energies);
  check_histogram(d.file("pixel_energy.tbl"), "pixel_energy", kPixelBins, pixel_values);
}

TEST(Hitcount, EveryCellMatchesTheTestsOwnLabelling) {
  for (bool image_mode : {false, true}) {
    for (bool corners : {false, true}) {
      SCOPED_TRACE(std::string(image_mode ? "image mode" : "mask-only") + (corners ? ", corners" : ", sides"));
      // A new directory for each combination, so a table left by an earlier run cannot satisfy the
      // checks of a later one.
      TempDir d;
      write_frames(d, designed_frames());
      const ProgramResult r = run_designed(d, corners, image_mode);
      ASSERT_EQ(r.exit_status, 0) << r.output;
      // The third mask has no EXPTIME; the others do.
      EXPECT_NE(r.output.find("WARNING, file mask2.fits doesnot have EXPTIME keyword, using 1 sec exposure time\n"), std::string::npos);
      EXPECT_EQ(r.output.find("WARNING, file mask0.fits"), std::string::npos);
      check_designed_run(d, corners, image_mode);
    }
  }
}

// Masks stored as 32-bit integers are read as 16-bit values: the same tables.
TEST(Hitcount, ThirtyTwoBitMasksGiveTheSameTables) {
  TempDir d;
  // The designed values, down to -32768, all fit a signed 16-bit pixel, so the wider storage must
  // change nothing. MaskValueBeyondSixteenBitsEndsTheRun covers a value that does not fit.
  write_frames(d, designed_frames(), 32);
  const ProgramResult r = run_designed(d, true, true);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  check_designed_run(d, true, true);
}

TEST(Hitcount, TablesReadBackThroughAstropy) {
  if (!skyweave::testing::astropy_available()) GTEST_SKIP() << "astropy is not installed";
  TempDir d;
  std::vector<Frame> frames = designed_frames();
  frames[1].image[12 * 64 + 20] = 7.0f;  // no infinite mean in the energy table
  write_frames(d, frames);
  ASSERT_EQ(run_designed(d, false, true).exit_status, 0);
  EXPECT_TRUE(skyweave::testing::astropy_reads_as_we_do(
      {d.file("stat.tbl"), d.file("size.tbl"), d.file("frames.tbl"), d.file("hit_energy.tbl"),
       d.file("pixel_energy.tbl"), d.file("energy_size.tbl")}));
}

// ------------------------------------------------------------ small cases

// Isolated pixels of bit 0 at (2i, 2j) of a 64 x 64 frame, `count` of them.
Frame isolated(int count, double exptime) {
  Frame f;
  f.exptime = exptime;
  // A gap of one pixel in both directions keeps the pixels separate under either neighbour rule.
  // There is room for 32 * 32 = 1024 of them; a larger count would put y at 64, outside the frame.
  for (int i = 0; i < count; ++i) put(f, 2 * (i % 32), 2 * (i / 32), kBit0);
  return f;
}

// A 32-bit mask value beyond the 16-bit range ends the run with the read
// error, in both modes, and no table is written.
TEST(Hitcount, MaskValueBeyondSixteenBitsEndsTheRun) {
  Frame f = isolated(3, 10);
  // 40000 is above 32767, the largest signed 16-bit value, and the pixel is away from the three
  // isolated ones in row 0.
  put(f, 40, 40, 40000);
  for (bool image_mode : {false, true}) {
    TempDir d;
    write_frames(d, {f}, 32);
    std::vector<std::string> args = {"-i", "masks.lst", "-os", "stat.tbl", "-or", "size.tbl", "-bits", "1"};
    if (image_mode) {
      args.insert(args.end(), {"-ii", "images.lst", "-ore", "h.tbl", "-ope", "p.tbl", "-rhnbins", "2",
                               "-rhmaxe", "1", "-rhmine", "0", "-pixnbins", "2", "-pixmaxe", "1", "-pixmine", "0"});
    }
    const ProgramResult r = run(d, args);
    // An exit status keeps only the low 8 bits, so 412 arrives as 156. The logged code checked
    // below still carries the whole number.
    EXPECT_EQ(r.exit_status, 412 & 0xFF) << r.output;
    EXPECT_NE(r.output.find("ERROR: HITCOUNT: couldn't read image"), std::string::npos) << r.output;
    EXPECT_TRUE(frametools_test::logged_code(r.output, 0x291000 | 412)) << r.output;
    EXPECT_FALSE(fs::exists(d.file("stat.tbl")));
  }
}

struct RateCase {
  const char* name;
  std::vector<Frame> frames;
  long hit_rate;
};

TEST(Hitcount, RatesAreRoundedSumsOverHits) {
  // Adding 0.5 and truncating gives the last column: 30 hits of weight 300 sum to 0.1 and give 0;
  // 5 of weight 2 sum to 2.5 and give 3; 249 of weight 100 sum to 2.49 and give 2; 7 of weight 1
  // give 7.
  const std::vector<RateCase> cases = {
      {"30 hits over 3 x 100 s", {isolated(10, 100), isolated(10, 100), isolated(10, 100)}, 0},
      {"a sum of 2.5", {isolated(5, 2)}, 3},
      {"a sum of 2.49", {isolated(249, 100)}, 2},
      {"EXPTIME 0 counts as 1 s", {isolated(7, 0)}, 7},
  };
  for (const RateCase& c : cases) {
    TempDir d;
    write_frames(d, c.frames);
    const ProgramResult r = run(d, {"-i", "masks.lst", "-os", "stat.tbl", "-or", "size.tbl", "-bits", "1"});
    ASSERT_EQ(r.exit_status, 0) << c.name << r.output;
    const Table stat(d.file("stat.tbl"));
    EXPECT_EQ(stat.integer(0, "N_RH/frame/sec"), c.hit_rate) << c.name;
    // The hits are single pixels, so the pixel rate equals the hit rate.
    EXPECT_EQ(stat.integer(0, "N_PX/frame/sec"), c.hit_rate) << c.name;
    EXPECT_EQ(r.output.find("doesnot have EXPTIME") != std::string::npos,
              c.frames[0].exptime == 0.0) << c.name;
  }
}

// Three 256 x 256 checkerboards of bit 0 with EXPTIME 1: 98,304 one-pixel
// hits of weight 3, whose rate is exactly 32,768 when summed in double.
TEST(Hitcount, RateOfManyHitsIsExact) {
  // The run relies on the default sides_only rule: the set pixels of a checkerboard touch only at
  // corners, so sides_and_corners would make each board a single hit. A board has 256 * 256 / 2 =
  // 32768 hits, and three boards of weight 3 bring the rate back to 32768.
  std::vector<Frame> frames(3);
  for (Frame& f : frames) {
    f.nx = f.ny = 256;
    f.exptime = 1.0;
    for (long y = 0; y < 256; ++y)
      for (long x = (y % 2); x < 256; x += 2) put(f, x, y, kBit0);
  }
  TempDir d;
  write_frames(d, frames);
  const ProgramResult r = run(d, {"-i", "masks.lst", "-os", "stat.tbl", "-or", "size.tbl", "-bits", "1"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const Table stat(d.file("stat.tbl"));
  EXPECT_EQ(stat.integer(0, "N_radhits"), 98304);
  EXPECT_EQ(stat.integer(0, "N_RH/frame/sec"), 32768);
  EXPECT_EQ(stat.integer(0, "N_PX/frame/sec"), 32768);
}

TEST(Hitcount, PatternZeroMakesEachFrameOneAllBitsHit) {
  TempDir d;
  // The second mask has no flagged pixel and must still give a hit: (m & 0) == 0 holds for any
  // value, while (m & 0) != 0 never does.
  write_frames(d, {isolated(3, 10), isolated(0, 10)});
  const ProgramResult r = run(d, {"-i", "masks.lst", "-os", "stat.tbl", "-or", "size.tbl", "-bits", "0"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const Table stat(d.file("stat.tbl"));
  // No bit is requested, so the rows are just those of the any-bit and all-bits lists.
  ASSERT_EQ(stat.rows(), 2u);
  EXPECT_EQ(stat.text(0, "bit"), "anybit");
  EXPECT_EQ(stat.integer(0, "N_radhits"), 0);
  EXPECT_EQ(stat.text(1, "bit"), "allbits");
  EXPECT_EQ(stat.integer(1, "N_radhits"), 2);
  EXPECT_EQ(stat.integer(1, "N_pixels"), 2 * 64 * 64);
  const Table sizes(d.file("size.tbl"));
  // Both frames give a hit of the same size, 4096 pixels, so they share one row with a count of 2.
  ASSERT_EQ(sizes.rows(), 1u);
  EXPECT_EQ(sizes.integer(0, "radhit_size"), 64 * 64);
  EXPECT_EQ(sizes.integer(0, "all_bits"), 2);
}

TEST(Hitcount, SizeTableHasARowPerSizeThatOccurs) {
  Frame none = isolated(0, 1);
  Frame one_and_three = isolated(1, 1);
  // A line of three, away from the single pixel at (0, 0). Sizes 1 and 3 occur and 2 does not,
  // which shows that gaps get no row.
  for (int x = 10; x < 13; ++x) put(one_and_three, x, 20, kBit0);
  for (const auto& [frame, sizes] : std::vector<std::pair<Frame, std::vector<long>>>{
           {none, {}}, {one_and_three, {1, 3}}}) {
    TempDir d;
    write_frames(d, {frame});
    ASSERT_EQ(run(d, {"-i", "masks.lst", "-os", "stat.tbl", "-or", "size.tbl", "-bits", "1"}).exit_status, 0);
    const Table stat(d.file("stat.tbl"));
    // Bit 0, any bit and all bits keep their rows even without a hit; only the size table may be
    // empty.
    ASSERT_EQ(stat.rows(), 3u);
    const Table size(d.file("size.tbl"));
    ASSERT_EQ(size.rows(), sizes.size());
    for (size_t r = 0; r < sizes.size(); ++r) {
      EXPECT_EQ(size.integer(r, "id"), static_cast<long>(r));
      EXPECT_EQ(size.integer(r, "radhit_size"), sizes[r]);
    }
    if (sizes.empty()) {
      for (size_t r = 0; r < 3; ++r)
        for (const char* c : {"N_radhits", "N_pixels", "N_RH/frame/sec", "N_PX/frame/sec"})
          EXPECT_EQ(stat.integer(r, c), 0);
    }
  }
}

// Bins 0-10 in 5: centres 1, 3, 5, 7, 9; 10, 25 and +infinity in the last
// bin, -3, -0.5 and -infinity in the first.
TEST(Hitcount, HistogramBinsClampInDouble) {
  Frame f = isolated(7, 1);
  f.image.assign(64 * 64, 0.0f);
  const float inf = std::numeric_limits<float>::infinity();
  const float values[] = {10.0f, 25.0f, inf, -3.0f, -0.5f, -inf, 4.5f};
  // Pixel i of isolated() lies at x = 2i in row 0, so its image index is 2i. As one-pixel hits
  // have the energy of their pixel, both histograms must show the same counts.
  for (int i = 0; i < 7; ++i) f.image[static_cast<size_t>(2 * i)] = values[i];
  TempDir d;
  write_frames(d, {f});
  const ProgramResult r =
      run(d, {"-i", "masks.lst", "-ii", "images.lst", "-os", "stat.tbl", "-or", "size.tbl", "-bits", "1",
              "-ore", "hits.tbl", "-ope", "pixels.tbl", "-rhnbins", "5", "-rhmaxe", "10", "-rhmine", "0",
              "-pixnbins", "5", "-pixmaxe", "10", "-pixmine", "0"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  for (const char* name : {"hits.tbl", "pixels.tbl"}) {
    const Table h(d.file(name));
    ASSERT_EQ(h.rows(), 5u);
    // The one value inside the range, 4.5, gives 4.5 / 2 = 2.25 and so bin 2.
    const long expected[] = {3, 0, 1, 0, 3};
    for (size_t b = 0; b < 5; ++b) {
      EXPECT_EQ(h.integer(b, "bit_0"), expected[b]) << name << " bin " << b;
      EXPECT_DOUBLE_EQ(h.number(b, std::string(name) == "hits.tbl" ? "radhit_energy" : "pixel_energy"), 1.0 + 2.0 * b);
    }
  }
}

// ------------------------------------------------------------------ errors

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;
  std::string message;
  // The full logged code. Its low 8 bits are the expected exit status.
  unsigned code;
};

TEST(Hitcount, ErrorsEndTheRunBeforeAnyTable) {
  // The hit histogram options are left out so that a case can add its own incomplete or invalid
  // set, while the pixel histogram options are already valid.
  const std::vector<std::string> image_args = {"-ii", "images.lst", "-ore", "h.tbl", "-ope", "p.tbl",
                                               "-pixnbins", "4", "-pixmaxe", "10", "-pixmine", "0"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = image_args;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  const std::vector<ErrorCase> cases = {
      {"lists differ", {"-ii", "short.lst"}, "Number of input masks doesn't match the number of input images", 0x48},
      {"no pattern", {"-nobits"}, "Bit pattern is required", 0x40},
      {"zero bins", with({"-rhnbins", "0", "-rhmaxe", "10", "-rhmine", "0"}), "N_Bins should be positive", 0x270049},
      {"maximum not above minimum", with({"-rhnbins", "4", "-rhmaxe", "10", "-rhmine", "10"}),
       "Max_Energy should be greater than Min_Energy", 0x270049},
      {"no maximum", with({"-rhnbins", "4", "-rhmine", "0"}), "Max_Energy should be given", 0x270040},
      {"no bin count", with({"-rhmaxe", "10", "-rhmine", "0"}), "N_Bins should be given", 0x270040},
      {"sizes differ", {"-ii", "wide.lst", "-ore", "h.tbl", "-ope", "p.tbl", "-rhnbins", "4", "-rhmaxe", "10",
                        "-rhmine", "0", "-pixnbins", "4", "-pixmaxe", "10", "-pixmine", "0"},
       "input image and RHMask are of different sizes", 0x270048},
      {"no hit-size table", {"-noor"}, "missing input filename", 0x250057},
      {"unknown neighbour type", {"-tyn", "sides"}, "unknown neighbor type", 0x270051},
      {"table mask", {"-i", "table.lst"}, "ASCII input image format is not implemented", 0x490059},
  };
  for (const ErrorCase& c : cases) {
    TempDir d;
    write_frames(d, {isolated(3, 10), isolated(4, 10)});
    Frame wide = isolated(3, 10);
    // A width of 65 against the masks' 64 makes the sizes differ in one dimension only.
    wide.nx = 65;
    for (const char* name : {"wide0.fits", "wide1.fits"})
      skyweave::synth::write_float_image(d.file(name), description(wide), std::vector<float>(65 * 64, 1.0f));
    skyweave::synth::write_list_file(d.file("wide.lst"), {"wide0.fits", "wide1.fits"});
    // One name against two masks; the file it names is not created, so the count has to be checked
    // before the images are opened.
    skyweave::synth::write_list_file(d.file("short.lst"), {"missing.fits"});
    skyweave::synth::write_text_file(d.file("table.tbl"), "|x|\n|i|\n 1\n");
    skyweave::synth::write_list_file(d.file("table.lst"), {"table.tbl"});
    // An existing table shows more than a missing one: the run must neither write it nor empty it
    // before it fails.
    skyweave::synth::write_text_file(d.file("stat.tbl"), "older\n");
    std::vector<std::string> args = {"-i", "masks.lst", "-os", "stat.tbl", "-or", "size.tbl",
                                     "-opf", "frames.tbl", "-bits", "1"};
    args = frametools_test::with_options(args, c.args);
    if (std::string(c.name) == "lists differ") {
      // The masks are never opened: the list names files that do not exist.
      skyweave::synth::write_list_file(d.file("masks.lst"), {"none0.fits", "none1.fits"});
    }
    const ProgramResult r = run(d, args);
    EXPECT_EQ(r.exit_status, static_cast<int>(c.code & 0xFF)) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find("ERROR: HITCOUNT: " + c.message), std::string::npos) << c.name << "\n" << r.output;
    // The exit status alone cannot tell some cases apart: 0x48 and 0x270048 both end with 72. The
    // full code can.
    EXPECT_TRUE(frametools_test::logged_code(r.output, c.code)) << c.name << "\n" << r.output;
    EXPECT_EQ(skyweave::synth::read_text_file(d.file("stat.tbl")), "older\n") << c.name;
    for (const char* t : {"size.tbl", "frames.tbl", "h.tbl", "p.tbl"}) EXPECT_FALSE(fs::exists(d.file(t))) << c.name << " " << t;
  }
}

TEST(Hitcount, UsageTextWithoutArguments) {
  TempDir d;
  // Started directly, not through run(), with an empty argument list.
  const ProgramResult r = skyweave::testing::run_program("hitcount", {}, d.path(), 30);
  EXPECT_EQ(r.exit_status, 0x4B);
  const std::string expected =
      "Usage: hitcount\n"
      "       -n <input_namelist_fname> (Optional)\n"
      "       -i MaskList_Filename (Namelist or required)\n"
      "       -ii ImageList_Filename (Optional,needed for RHEnergyTable_Filename and/or PixelEnergyTable_Filename output)\n"
      "       -os StatTable_Filename (Namelist or required)\n"
      "       -or RHSizeTable_Filename (Namelist or required)\n"
      "       -bits Bit_Pattern (Namelist or required)\n"
      "       -oevs RHEnergyVSSizeTable_Filename (Optional)\n"
      "       -ore RHEnergyTable_Filename (Optional)\n"
      "       -ope PixelEnergyTable_Filename (Optional)\n"
      "       -rhnbins RH_N_Bins (Optional,needed for RHEnergyTable_Filename output)\n"
      "       -rhmaxe RH_Max_Energy (Optional,needed for RHEnergyTable_Filename output)\n"
      "       -rhmine RH_Min_Energy (Optional,needed for RHEnergyTable_Filename output)\n"
      "       -pixnbins Pixel_N_Bins (Optional,needed for PixelEnergyTable_Filename output)\n"
      "       -pixmaxe Pixel_Max_Energy (Optional,needed for PixelEnergyTable_Filename output)\n"
      "       -pixmine Pixel_Min_Energy (Optional,needed for PixelEnergyTable_Filename output)\n"
      "       -opf PixelFrameTable_Filename (Optional)\n"
      "       -log Log_Filename (Optional)\n"
      "       -a Ancillary_File_Path (Optional)\n"
      "       -tyn Neighbor_Type (Optional, the choices are sides_only (default) and sides_and_corners)\n"
      "       -d  (prints debug statements) \n"
      "       -v  (verbose output)          \n"
      "       -vv (superverbose output)\n\n";
  // Only the beginning is compared, because the output goes on after the usage text with the
  // logged error.
  EXPECT_EQ(r.output.substr(0, expected.size()), expected);
  EXPECT_TRUE(frametools_test::logged_code(r.output, 0x1C004B)) << r.output;
}

TEST(Hitcount, UnknownArgumentsOnlyWarn) {
  TempDir d;
  write_frames(d, {isolated(3, 10)});
  // The unknown option is followed by a value, and the run must still finish with status 0.
  const ProgramResult r = run(d, {"-i", "masks.lst", "-os", "stat.tbl", "-or", "size.tbl", "-bits", "1", "-nmasks", "4"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find("argument on the command line \"-nmasks\" is not known\n"), std::string::npos);
  EXPECT_EQ(r.output.find("\"-bits\" is not known"), std::string::npos);
}

}  // namespace
