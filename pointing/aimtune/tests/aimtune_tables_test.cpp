// The source-table readers and the quicksort, in process.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune.h"
#include "synth/tarn_tables.h"

namespace {

using skyweave::synth::TarnRow;
using skyweave::synth::TarnTableSpec;

// A table of `fluxes` (x = row, y = 2 row, uncertainties row / 10).
TarnTableSpec source_table(const std::vector<double>& fluxes, bool radec = false) {
  TarnTableSpec spec;
  if (radec) {
    spec.columns = {{"RA"}, {"Dec"}, {"flux"}, {"delta_RA"}, {"delta_Dec"}, {"other"}};
  } else {
    spec.columns = {{"x"}, {"y"}, {"flux"}, {"delta_x"}, {"delta_y"}, {"other"}};
  }
  // Each value can be traced to its row: row 7 has x = 7, y = 14 and uncertainties of 0.7. The
  // last column is one the readers do not ask for.
  for (std::size_t r = 0; r < fluxes.size(); ++r) {
    spec.rows.push_back(TarnRow{std::to_string(r), std::to_string(2 * r), std::to_string(fluxes[r]),
                                std::to_string(r / 10.0), std::to_string(r / 10.0), "z"});
  }
  return spec;
}

// Holds what one reader call needs, with the table at index 0. Each read() writes the same file
// name in the temporary directory again, so one Reader can serve several tables in turn.
struct Reader {
  skyweave::synth::TempDir dir;
  AimtuneParams params;
  AimtuneFiles files;
  AimtuneTable table;
  AimtuneStatus status;

  void read(const TarnTableSpec& spec, bool radec = false) {
    files.table_names = {skyweave::synth::write_tarn_table(dir, "t.tbl", spec)};
    // The count starts at -1 so that a reader which never sets it cannot pass with an old value.
    // The status must be cleared as well, because the readers do nothing when they inherit a
    // failure.
    table.kept_rows[0] = -1;
    status.code = 0;
    if (radec) {
      aimtune_read_table_RADEC(0, params, files, &table, &status);
    } else {
      aimtune_read_table_xy(0, params, files, &table, &status);
    }
  }
};

TEST(AimtuneTables, MoreRowsThanMKeepTheBrightestLargestFirst) {
  Reader reader;
  reader.params.max_num_sources_per_image = 100;
  std::vector<double> fluxes;
  // 101 is prime, so multiplying by 37 visits each remainder once and all fluxes differ: rows 0,
  // 1, 2 get 1, 38, 75. Row 0, the faintest, is the one that has to go.
  for (int r = 0; r < 101; ++r) fluxes.push_back((r * 37) % 101 + 1.0);  // 1..101 shuffled
  reader.read(source_table(fluxes));
  ASSERT_EQ(reader.status.code, 0);
  ASSERT_EQ(reader.table.kept_rows[0], 100);
  for (int k = 0; k < 100; ++k) {
    const double flux = reader.table.flux[static_cast<std::size_t>(k)];
    // The largest flux, 101, comes first and the smallest kept, 2, comes last.
    EXPECT_EQ(flux, 101.0 - k);
    // The row travels with its flux.
    int row = 0;
    while (fluxes[static_cast<std::size_t>(row)] != flux) ++row;
    EXPECT_EQ(reader.table.x[static_cast<std::size_t>(k)], row);
    EXPECT_EQ(reader.table.y[static_cast<std::size_t>(k)], 2 * row);
    EXPECT_DOUBLE_EQ(reader.table.delta_y[static_cast<std::size_t>(k)], row / 10.0);
  }
}

TEST(AimtuneTables, AtMostMRowsAreKeptInTableOrder) {
  Reader reader;
  reader.params.max_num_sources_per_image = 30;
  std::vector<double> fluxes;
  // The fluxes run 100, 147, 94, 141, so a reader that sorted them would fail. Having exactly m
  // rows tests the limit itself.
  for (int r = 0; r < 30; ++r) fluxes.push_back(100.0 - 3 * r + (r % 2) * 50);
  reader.read(source_table(fluxes, true), true);
  ASSERT_EQ(reader.status.code, 0);
  ASSERT_EQ(reader.table.kept_rows[0], 30);
  for (std::size_t r = 0; r < 30; ++r) {
    EXPECT_EQ(reader.table.flux[r], fluxes[r]);
    EXPECT_EQ(reader.table.x[r], static_cast<double>(r));
  }
}

// The staging holds the rows kept, not m of them: the largest m reads a
// table as any m above its length does, in memory the table's size.
TEST(AimtuneTables, TheLargestMStagesOnlyTheRowsRead) {
  Reader reader;
  // Arrays of this many doubles would take about 17 GB each, so sizing them by m instead of by the
  // rows read would show here.
  reader.params.max_num_sources_per_image = std::numeric_limits<int>::max();
  const std::vector<double> fluxes = {5.0, 9.0, 1.0};
  reader.read(source_table(fluxes));
  ASSERT_EQ(reader.status.code, 0);
  ASSERT_EQ(reader.table.kept_rows[0], 3);
  EXPECT_EQ(reader.table.flux.size(), 3u);
  EXPECT_EQ(reader.table.delta_y.size(), 3u);
  for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(reader.table.flux[r], fluxes[r]);
}

TEST(AimtuneTables, FailuresSetTheirCodes) {
  Reader reader;
  reader.params.max_num_sources_per_image = 10;
  TarnTableSpec missing = source_table({1, 2, 3});
  // The column for the x uncertainty is renamed, so a required column is absent although the table
  // still has six.
  missing.columns[3].name = "dx";
  reader.read(missing);
  EXPECT_EQ(reader.status.code, 0x270058);
  reader.read(source_table({1, 2}, true), false);  // RA/Dec columns read as x/y
  EXPECT_EQ(reader.status.code, 0x270058);
  // The reader is called directly because read() would first write the table, and this case needs
  // a file that does not exist.
  reader.files.table_names = {reader.dir.file("none.tbl")};
  reader.status.code = 0;
  aimtune_read_table_xy(0, reader.params, reader.files, &reader.table, &reader.status);
  EXPECT_EQ(reader.status.code, 0x270056);
  reader.status.code = 0x140040;  // an inherited failure: nothing is read
  aimtune_read_table_xy(0, reader.params, reader.files, &reader.table, &reader.status);
  EXPECT_EQ(reader.status.code, 0x140040);
}

TEST(AimtuneQuicksort, SortsTheKeyAndMovesTheSixCompanions) {
  std::vector<double> key = {5, 3, 9, 1, 3, 7, 0, 8};
  std::vector<std::vector<double>> companions(6);
  for (std::size_t c = 0; c < 6; ++c) {
    // Each companion encodes its key and its own number: key 9 in companion 2 is 92. A swap that
    // misses an array, or mixes two up, is seen at once.
    for (double k : key) companions[c].push_back(k * 10 + static_cast<double>(c));
  }
  auto sort = [&](int first, int last) {
    aimtune_quicksort(key.data(), companions[0].data(), companions[1].data(), companions[2].data(),
                      companions[3].data(), companions[4].data(), companions[5].data(), first,
                      last);
  };
  // A range of one element and a range whose first index lies past its last must both leave the
  // key as it was.
  sort(3, 3);
  sort(5, 2);
  EXPECT_EQ(key, (std::vector<double>{5, 3, 9, 1, 3, 7, 0, 8}));
  // Both ends are included: positions 1 to 5 hold 3, 9, 1, 3, 7 and are sorted, while 5, 0 and 8
  // around them stay.
  sort(1, 5);  // only the range
  EXPECT_EQ(key, (std::vector<double>{5, 1, 3, 3, 7, 9, 0, 8}));
  sort(0, 7);
  EXPECT_EQ(key, (std::vector<double>{0, 1, 3, 3, 5, 7, 8, 9}));
  for (std::size_t c = 0; c < 6; ++c) {
    for (std::size_t i = 0; i < key.size(); ++i) {
      EXPECT_EQ(companions[c][i], key[i] * 10 + static_cast<double>(c));
    }
  }
}

TEST(AimtuneQuicksort, NanKeysDoNotStopTheSort) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> key = {2, nan, 1, nan, 3, nan};
  std::vector<double> s(key.size());
  // All six companions are the same scratch array, as only the key matters here. Each ordered
  // comparison with NaN is false, so a sort cannot rely on one to stop a scan.
  aimtune_quicksort(key.data(), s.data(), s.data(), s.data(), s.data(), s.data(), s.data(), 0,
                    static_cast<int>(key.size()) - 1);
  // Where the NaNs end up is left open; only the numbers among them have to rise.
  std::vector<double> numbers;
  for (double k : key) {
    if (!std::isnan(k)) numbers.push_back(k);
  }
  EXPECT_EQ(numbers, (std::vector<double>{1, 2, 3}));
}

}  // namespace
