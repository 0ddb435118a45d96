// colorlink's list reader in-process: band order, the conversions into the
// common frame, the covariance convention, the QUARN road, and the input
// sort against the shell sort written out record by record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "merge/colorlink/colorlink_input.h"
#include "merge/colorlink/colorlink_settings.h"
#include "synth/point_source_lists.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"

namespace {

using namespace skyweave::synth;

// What a read leaves behind, both its own results and copies of the global settings it changes,
// since read_lists resets those before it returns.
struct Read {
  int result = 0;
  std::string output;
  ColorlinkSources sources;
  ColorlinkBpru bpru{};
  ColorlinkTraceIds trace;
  int infile[kColorlinkMaxBands] = {};
  int band[kColorlinkMaxBands] = {};
  double sig_min = 0.0, window[2] = {0.0, 0.0};
};

// Reads the lists as the driver's step 10 does (after the BPRU table, when
// one is named), with the settings reset before and after.
Read read_lists(const std::vector<std::string>& lists, char run_project = 1,
                const std::vector<int>& trace = {}, const std::string& bpru = "",
                const ColorlinkNamelist& nl = ColorlinkNamelist()) {
  colorlink_reset_settings();
  // Set after the reset, which would otherwise undo it. The value 2 also selects the QUARN reader
  // below.
  project = run_project;
  verbose_mode = 2;
  ColorlinkFiles files;
  for (std::size_t k = 0; k < lists.size(); ++k) files.input[k] = lists[k];
  files.input_count = static_cast<int>(lists.size());
  Read r;
  for (std::size_t k = 0; k < trace.size(); ++k) r.trace.id[k] = trace[k];
  // The slot behind those of the bands holds how many ids were given.
  r.trace.id[kColorlinkMaxBands] = static_cast<int>(trace.size());
  ::testing::internal::CaptureStdout();
  // The table is read first because the list reader gets its cells too and converts them to the
  // common pixels. If the table fails, the lists are not read and its result is returned.
  r.result = bpru.empty() ? 1 : read_reg_uncert_file(bpru, &r.bpru);
  if (r.result == 1)
    r.result = run_project == 2
                   ? read_QUARN_input_data_files(files, r.trace, &r.sources)
                   : read_ORLIX_input_data_files(files, nl, &r.bpru, &r.trace, &r.sources);
  r.output = ::testing::internal::GetCapturedStdout();
  // The globals must be copied before the reset below wipes them.
  for (int b = 0; b < kColorlinkMaxBands; ++b) {
    r.infile[b] = infile_no[b];
    r.band[b] = abs_band[b];
  }
  r.sig_min = sig_min;
  r.window[0] = x_y_window[0];
  r.window[1] = x_y_window[1];
  colorlink_reset_settings();
  return r;
}

// Ids start at first_id, so lists can have ids that do not overlap and a trace line shows which
// list it came from. The second source has the smaller y, so sorting must swap the two.
OrlixListSpec list_of(const std::string& instrument, int channel, int first_id) {
  OrlixListSpec spec;
  spec.instrument = instrument;
  spec.channel = channel;
  spec.sources = {{first_id, 10.0, 50.0}, {first_id + 1, 20.0, 40.0}};
  return spec;
}

TEST(ColorlinkInput, ListsComeInBandOrderWithTheirTraceLines) {
  TempDir dir;
  // Named in the wrong order on purpose: MELK 1 is absolute band 4 and KORU 2 is band 1. The trace
  // ids go with the files as named, 12 to the first and 22 to the second.
  const Read r = read_lists({write_orlix_list(dir, "melk1.tbl", list_of("MELK", 1, 11)),
                             write_orlix_list(dir, "koru2.tbl", list_of("KORU", 2, 21))},
                            1, {12, 22});
  ASSERT_EQ(r.result, 1) << r.output;
  // infile gives, for each band in its final order, the place of its file on the command line.
  EXPECT_EQ(r.infile[0], 1);
  EXPECT_EQ(r.infile[1], 0);
  EXPECT_EQ(r.band[0], 1);
  EXPECT_EQ(r.band[1], 4);
  // Trace lines number absolute bands from 1, hence Band 2 for index 1 and Band 5 for index 4.
  const std::size_t koru = r.output.find(
      "\nTRACE:  Band 2, IDNum     22: READ   (   20.00  0.100    40.00  0.100   0.000)\n");
  const std::size_t melk = r.output.find("\nTRACE:  Band 5, IDNum     12: READ");
  ASSERT_NE(koru, std::string::npos) << r.output;
  ASSERT_NE(melk, std::string::npos) << r.output;
  EXPECT_LT(koru, melk);
  EXPECT_EQ(r.trace.id[0], 22) << "the trace ids follow their lists";
  EXPECT_EQ(r.sources.orlix_at(0, 0).srcid, 22) << "sorted on y, the long axis";
}

TEST(ColorlinkInput, ThreeScrambledListsGiveInfileOrder) {
  TempDir dir;
  const Read r = read_lists({write_orlix_list(dir, "a.tbl", list_of("KORU", 2, 1)),
                             write_orlix_list(dir, "b.tbl", list_of("MELK", 1, 11)),
                             write_orlix_list(dir, "c.tbl", list_of("KORU", 1, 21))});
  ASSERT_EQ(r.result, 1) << r.output;
  // Three files are needed here: swapping two is its own inverse, so it cannot tell "file of band"
  // from "band of file". The order 2, 0, 1 has the inverse 1, 2, 0, which would fail.
  EXPECT_EQ((std::vector<int>{r.infile[0], r.infile[1], r.infile[2]}), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ((std::vector<int>{r.band[0], r.band[1], r.band[2]}), (std::vector<int>{0, 1, 4}));
}

TEST(ColorlinkInput, ScalesAndBpruInPixelsOfThreeThousandthDegree) {
  TempDir dir;
  OrlixListSpec a = list_of("KORU", 1, 1), b = list_of("MELK", 1, 11);
  for (OrlixListSpec* s : {&a, &b}) {
    // 1/3000 degree is 1.2 arcsec. Lengths are divided by 1.2 and variances by 1.44 on the way to
    // this pixel.
    s->cdelt1 = -1.0 / 3000.0;
    s->cdelt2 = 1.0 / 3000.0;
  }
  TarnTableSpec bpru;
  for (const char* name : {"seed_index", "cand_index", "X_sigma", "Y_sigma", "XY_csd"})
    bpru.columns.push_back({name});
  // The same pair of bands twice: the later row must win. Its -0.05 is a signed root, so the
  // covariance is -(0.05 * 0.05) = -0.0025 before scaling.
  bpru.rows = {TarnRow({"1", "5", "0.3", "0.3", "0.3"}),
               TarnRow({"1", "5", "0.1", "0.2", "-0.05"})};
  const Read r = read_lists({write_orlix_list(dir, "a.tbl", a), write_orlix_list(dir, "b.tbl", b)},
                            1, {}, write_tarn_table(dir, "bpru.tbl", bpru));
  ASSERT_EQ(r.result, 1) << r.output;
  EXPECT_NEAR(r.sig_min, 0.025, 1e-12);
  EXPECT_NEAR(r.window[0], 10.0 / 1.2, 1e-12);
  EXPECT_NEAR(r.window[1], 10.0 / 1.2, 1e-12);
  // One row fills the cells of both directions, seed to candidate and back.
  for (const BpruCell& cell : {r.bpru[0][4], r.bpru[4][0]}) {
    EXPECT_NEAR(cell.var_x, 0.01 / 1.44, 1e-12);
    EXPECT_NEAR(cell.var_y, 0.04 / 1.44, 1e-12);
    EXPECT_NEAR(cell.cov_xy, -0.0025 / 1.44, 1e-12) << "the sign survives CDELT1 < 0";
  }
  // A pair the table does not name stays at zero.
  EXPECT_EQ(r.bpru[0][1].var_x, 0.0);
}

TEST(ColorlinkInput, CovarianceConventionReadsBackExactly) {
  TempDir dir;
  SeededRandom random(78);
  OrlixListSpec a = list_of("KORU", 1, 1), b = list_of("KORU", 2, 1);
  a.sources.clear();
  std::vector<double> cov;
  for (int k = 0; k < 200; ++k) {
    OrlixSource s(k + 1, random.uniform(0, 900), k * 4.0);
    s.delta_x = random.uniform(0.05, 0.35);
    s.delta_y = random.uniform(0.05, 0.35);
    // A correlation within 0.7 either way times both sigmas, so covariances of both signs are
    // tried. The list carries the signed root of it.
    cov.push_back(random.uniform(-0.7, 0.7) * s.delta_x * s.delta_y);
    s.delta_xy = delta_xy_of(cov.back());
    a.sources.push_back(s);
  }
  // One value set by hand, so the convention is also checked without the helper: -0.2 stands for
  // -(0.2 * 0.2) = -0.04. It is the traced source, and its line must show -0.200 again.
  a.sources[0].delta_xy = -0.2;
  cov[0] = -0.04;
  const Read r =
      read_lists({write_orlix_list(dir, "a.tbl", a), write_orlix_list(dir, "b.tbl", b)}, 1, {1});
  ASSERT_EQ(r.result, 1) << r.output;
  for (int k = 0; k < 200; ++k) {
    const OrlixRecord& rec = r.sources.orlix_at(k, 0);
    // The reader may reorder the records, so the source is found by its id, which is its place
    // plus 1.
    const OrlixSource& s = a.sources[static_cast<std::size_t>(rec.srcid - 1)];
    EXPECT_NEAR(rec.var_x, s.delta_x * s.delta_x, 1e-12 * s.delta_x * s.delta_x);
    EXPECT_NEAR(rec.cov_xy, cov[static_cast<std::size_t>(rec.srcid - 1)],
                1e-12 * std::fabs(rec.cov_xy) + 1e-300);
  }
  EXPECT_NE(r.output.find("IDNum      1: READ   ("), std::string::npos);
  EXPECT_NE(r.output.find("  -0.200)\n"), std::string::npos) << r.output;
}

TEST(ColorlinkInput, QuarnListReadsItsPositionFileAndLandsAtTheOffset) {
  TempDir dir;
  // The first source lands on the offset (100, 200) itself, the 30 is the turn in degrees, and 0.5
  // is the scale along u.
  const QuarnFrame frame{100.0, 200.0, 30.0, 0.5, 0.25};
  const std::string j =
      write_quarn_list(dir, "j0001ps.mc", {QuarnSource(1), QuarnSource(2, 130.5, 128.5)}, frame);
  // Six columns only, so the later fields have nothing to be read from.
  const std::string h = write_quarn_list(dir, "h0001ps.mc", {QuarnSource(1)}, frame, 6);
  const Read r = read_lists({j, h}, 2, {1, 0});
  ASSERT_EQ(r.result, 1) << r.output;
  EXPECT_NE(r.output.find("\n\tProcess " + dir.file("j0001fpos") + "\n"), std::string::npos)
      << r.output;
  EXPECT_NE(
      r.output.find(
          "\nTRACE:  Band 1, IDNum      1: CONV.  (  100.00  0.071   200.00  0.056   0.000)\n"),
      std::string::npos)
      << r.output;
  // (130.5 - 128.5) x 0.5 = 1 along u, turned by 30 degrees.
  const QuarnRecord* moved = nullptr;
  // Found by its id, so the check does not depend on where the sort puts it.
  for (int k = 0; k < 2; ++k)
    if (r.sources.quarn_at(k, 0).IDNum == 2) moved = &r.sources.quarn_at(k, 0);
  ASSERT_NE(moved, nullptr);
  EXPECT_NEAR(moved->x, 100.0 + std::cos(M_PI / 6), 1e-12);
  EXPECT_NEAR(moved->y, 200.0 + std::sin(M_PI / 6), 1e-12);
  const QuarnRecord& short_list = r.sources.quarn_at(0, 1);
  EXPECT_EQ(short_list.PSFMag, 0.0) << "fields without columns start cleared";
  EXPECT_EQ(std::string(short_list.Prg, 3), "   ");
}

// The input sort as the documentation gives it, moving whole records.
struct Entry {
  double key;
  int index;
};

// Equal keys do not always keep their order, so a stable library sort would not do as the
// reference. Keys 1, 1, 0, 2 are first compared at gap 2, where the 0 changes places with the
// first 1. At gap 1 nothing moves, and the order is 2, 1, 0, 3, with the two equal keys reversed.
void shell_sort_records(std::vector<Entry>* a) {
  const int n = static_cast<int>(a->size());
  for (int gap = n / 2; gap > 0; gap /= 2) {
    // Starting at 0 instead of at gap changes nothing: for i below gap the inner loop does not run
    // and the record goes back to its place.
    for (int i = 0; i < n; ++i) {
      const Entry taken = (*a)[i];
      int j = i;
      // Strictly greater, so within one gap equal keys do not pass each other. With >= the order
      // of ties would change.
      while (j >= gap && (*a)[j - gap].key > taken.key) {
        (*a)[j] = (*a)[j - gap];
        j -= gap;
      }
      (*a)[j] = taken;
    }
  }
}

TEST(ColorlinkInputSort, PairsGiveTheOrderOfTheRecordSort) {
  SeededRandom random(2026);
  for (int table = 0; table < 2000; ++table) {
    const int n = 1 + static_cast<int>(random.uniform() * 300);
    // Few different keys in tables of up to about 300 entries make many ties, and only ties can
    // tell this sort's order from another correct one.
    const int values = 1 + static_cast<int>(random.uniform() * 6);
    std::vector<double> keys;
    std::vector<Entry> records;
    for (int k = 0; k < n; ++k) {
      keys.push_back(static_cast<int>(random.uniform() * values) * 0.5);
      records.push_back({keys.back(), k});
    }
    shell_sort_records(&records);
    const std::vector<int> order = colorlink_shell_sort_order(keys);
    ASSERT_EQ(order.size(), records.size());
    for (int k = 0; k < n; ++k) {
      // order[k] is the original place of the entry that ends up at place k.
      ASSERT_EQ(order[k], records[k].index) << "table " << table << " place " << k;
      if (k > 0) {
        // Checked on its own, since two sorts with the same mistake would still agree with each
        // other.
        ASSERT_LE(keys[order[k - 1]], keys[order[k]]);
      }
    }
  }
}

}  // namespace

namespace {

TEST(ColorlinkInput, OptionalColumnsGiveStatusSnrAndWidenToTheBlank) {
  TempDir dir;
  OrlixListSpec a = list_of("KORU", 1, 1), b = list_of("KORU", 2, 11);
  // Both lists get the same columns, as name, width and type must agree between files. The values
  // are given per source in column order.
  for (OrlixListSpec* s : {&a, &b}) {
    s->optional = {{"status", 6, "int"}, {"SNR", 5, "real"}};
    s->sources[0].optional = {"7", "55.5"};
    s->sources[1].optional = {"-1", "3.25"};
  }
  ColorlinkNamelist nl;
  nl.opt_column[0] = "status";
  nl.opt_column[1] = "SNR";
  nl.opt_column_count = 2;
  // This test calls the reader directly because read_lists would reset the two flags below. They
  // hold the place of the status and SNR columns in opt_column.
  colorlink_reset_settings();
  status_value_flag = 0;
  snr_value_flag = 1;
  ColorlinkFiles files;
  files.input[0] = write_orlix_list(dir, "a.tbl", a);
  files.input[1] = write_orlix_list(dir, "b.tbl", b);
  files.input_count = 2;
  ColorlinkBpru bpru{};
  ColorlinkTraceIds trace;
  ColorlinkSources s;
  ::testing::internal::CaptureStdout();
  const int result = read_ORLIX_input_data_files(files, nl, &bpru, &trace, &s);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Done before the first ASSERT, so that a failure cannot leave changed settings to the next
  // test.
  colorlink_reset_settings();
  ASSERT_EQ(result, 1) << out;
  EXPECT_EQ(s.opt_type[0], 2);
  EXPECT_EQ(s.opt_width[0], 7) << "six between the bars: wider than the int blank already";
  EXPECT_EQ(s.opt_width[1], 9) << "raised to the real blank's width";
  const OrlixRecord& first = s.orlix_at(0, 1);  // y 40 before 50
  EXPECT_EQ(first.srcid, 12);
  EXPECT_EQ(first.status, -1);
  EXPECT_FLOAT_EQ(first.snr, 3.25f);
  // The text is looked up by the row kept in the record, not by its place after sorting: the
  // record is first now but was second in the list.
  EXPECT_STREQ(s.opt_value(1, first.row, 1), "3.25");
}

}  // namespace
