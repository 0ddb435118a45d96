// Bad lists and BPRU tables, run end to end: each ends with 64, its message
// and no output left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "synth/point_source_lists.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/run_program.h"

namespace {

using namespace skyweave::synth;
using namespace skyweave::testing;

// A good list of two sources. The cases start from it and spoil one thing, so that the expected
// error is the first one met.
OrlixListSpec list_of(const std::string& instrument, int channel) {
  OrlixListSpec spec;
  spec.instrument = instrument;
  spec.channel = channel;
  spec.sources = {{1, 10.0, 50.0}, {2, 20.0, 40.0}};
  return spec;
}

// Sources 1..n on a line.
std::vector<OrlixSource> sources(int n) {
  std::vector<OrlixSource> v;
  for (int k = 1; k <= n; ++k) v.emplace_back(k, 10.0 * k, 5.0 * k);
  return v;
}

// One optional column named SNR with the given width and type, and one value for it in each
// source.
OrlixListSpec with_snr(int width_band, const std::string& type) {
  OrlixListSpec spec = list_of("KORU", 1);
  spec.optional = {{"SNR", width_band, type}};
  for (OrlixSource& s : spec.sources) s.optional = {"12.5"};
  return spec;
}

// A table with a single row; `row` needs one value for each name.
TarnTableSpec bpru_table(std::vector<std::string> names, std::vector<std::string> row) {
  TarnTableSpec t;
  for (const std::string& n : names) t.columns.push_back({n});
  t.rows.push_back(TarnRow(row));
  return t;
}

// The five columns of a well-formed table. The six-column case spells them out again with one
// more.
const std::vector<std::string> kBpruNames = {"seed_index", "cand_index", "X_sigma", "Y_sigma",
                                             "XY_csd"};

// The files of one case, written into the run's folder: the arguments
// after the fixed ones (-o, -q, -s in the folder).
using Fixture = std::function<std::vector<std::string>(const TempDir&)>;

// The lambda copies its arguments: error_cases() builds the fixtures and returns long before a
// test calls one with its folder.
Fixture two_lists(OrlixListSpec a, OrlixListSpec b, std::string namelist = "") {
  return [=](const TempDir& dir) {
    std::vector<std::string> args = {"-i", write_orlix_list(dir, "a.tbl", a),
                                     write_orlix_list(dir, "b.tbl", b)};
    if (!namelist.empty()) {
      // The caller gives only the assignments; the group's opening and closing lines are added
      // here. Without a namelist text no -n is passed at all.
      write_text_file(dir.file("nl"), "&COLORLINKIN\n" + namelist + "\n&END\n");
      args.insert(args.end(), {"-n", dir.file("nl")});
    }
    return args;
  };
}

// The two lists are good and of different channels, so only the table named by -r can cause the
// error.
Fixture with_bpru(TarnTableSpec bpru) {
  return [=](const TempDir& dir) {
    std::vector<std::string> args = two_lists(list_of("KORU", 1), list_of("KORU", 2))(dir);
    args.insert(args.end(), {"-r", write_tarn_table(dir, "bpru.tbl", bpru)});
    return args;
  };
}

// Two lists for project 2. first_name and columns change the first list only, which is why the
// 28-column case expects "file 1" in its message.
Fixture quarn_lists(std::string first_name, bool position_files, int columns = 27) {
  return [=](const TempDir& dir) {
    const std::string j =
        write_quarn_list(dir, first_name, {QuarnSource(1)}, QuarnFrame{}, columns);
    const std::string h = write_quarn_list(dir, "h0001ps.mc", {QuarnSource(1)}, QuarnFrame{});
    // Writing a list also writes its position file, so the missing-file case takes the second
    // list's away again. Its name is the list's with "ps.mc" replaced by "fpos".
    if (!position_files) std::remove(dir.file("h0001fpos").c_str());
    return std::vector<std::string>{"-p", "2", "-i", j, h};
  };
}

struct ErrorCase {
  // Also the last part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  Fixture fixture;
  std::string message;  // the start of the first error
};

// GoogleTest finds this by argument type, so it must stay in the namespace of ErrorCase. Without
// it a failure would print the struct as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Takes the spec by value and returns the altered copy, so the same koru2 serves as a clean start
// for each case.
OrlixListSpec changed(OrlixListSpec spec, const std::function<void(OrlixListSpec*)>& change) {
  change(&spec);
  return spec;
}

// Some cases pin which check comes first or where a limit lies. OSKX channel 1 is refused as
// undefined, while channel 0 already fails as an unknown channel. A declared total of 10 is tried
// with 11 rows and with 9. An optional column of 16 is just over the 15 allowed. The NaN sits in
// the first source and is reported as row 0, so rows count from 0.
std::vector<ErrorCase> error_cases() {
  const OrlixListSpec koru1 = list_of("KORU", 1);
  const OrlixListSpec koru2 = list_of("KORU", 2);
  // Asks for SNR as the first optional column. Only the three cases on that column's type and
  // width pass it.
  const std::string nl_snr = " Input_Table_Column1 = 'SNR',";
  return {
      {"duplicate_channel", two_lists(koru1, koru1), "Too many input files for KORU channel no. 1"},
      {"melk_channel_4", two_lists(koru1, list_of("MELK", 4)), "Unknown MELK channel no.: 4"},
      {"oskx", two_lists(koru1, list_of("OSKX", 1)),
       "Colorlink processing of OSK data is undefined."},
      {"oskx_channel_0", two_lists(koru1, list_of("OSKX", 0)), "Unknown OSKX channel no.: 0"},
      {"unknown_instrument", two_lists(koru1, list_of("ABC", 1)), "Unknown instrument: ABC"},
      {"eleven_apertures",
       two_lists(koru1, changed(koru2, [](OrlixListSpec* s) { s->n_apertures = 11; })),
       "Unexpected N_Apertures value: 11\n                  (should be 0 to 10)."},
      {"missing_keyword",
       two_lists(koru1, changed(koru2, [](OrlixListSpec* s) { s->omit = {"Total_PS_Number"}; })),
       "Keyword ' Total_PS_Number' not found in file "},
      {"missing_column",
       two_lists(koru1, changed(koru2, [](OrlixListSpec* s) { s->omit = {"Delta_Y"}; })),
       "Table column not found: Delta_Y"},
      {"too_many_rows",
       two_lists(koru1,
                 changed(koru2, [](OrlixListSpec* s) { s->sources = sources(11), s->total = 10; })),
       "Too many point sources in input file for band 2"},
      {"too_few_rows",
       two_lists(koru1,
                 changed(koru2, [](OrlixListSpec* s) { s->sources = sources(9), s->total = 10; })),
       "Unexpected number of point-sources read in SFT file for band 2:\n                  No. "
       "read = 9; "
       "No. expected = 10"},
      {"srcid_0",
       two_lists(koru1, changed(koru2, [](OrlixListSpec* s) { s->sources[1].srcid = 0; })),
       "Unexpected source id.: 0 (must be > 0)"},
      {"other_cdelt2",
       two_lists(koru1, changed(koru2, [](OrlixListSpec* s) { s->cdelt2 = 2.0 / 3600.0; })),
       "Unexpected CDELT2 value (= 0.000556) found in "},
      {"nan_global_y",
       two_lists(koru1, changed(koru2, [](OrlixListSpec* s) { s->sources[0].y = std::nan(""); })),
       "Extraction of table data failed\n                  parameter = Global_Y; row = 0"},
      {"optional_type_differs",
       two_lists(with_snr(6, "real"),
                 changed(with_snr(6, "int"), [](OrlixListSpec* s) { s->channel = 2; }), nl_snr),
       "Unexpected data type for opt. table column: SNR"},
      {"optional_width_differs",
       two_lists(with_snr(6, "real"),
                 changed(with_snr(7, "real"), [](OrlixListSpec* s) { s->channel = 2; }), nl_snr),
       "Unexpected column width for opt. table column: SNR"},
      {"optional_of_16",
       two_lists(with_snr(16, "real"),
                 changed(with_snr(16, "real"), [](OrlixListSpec* s) { s->channel = 2; }), nl_snr),
       "Opt. table column too wide (more than 15 characters): SNR"},
      {"bpru_six_columns",
       with_bpru(bpru_table({"seed_index", "cand_index", "X_sigma", "Y_sigma", "XY_csd", "extra"},
                            {"1", "2", "0.1", "0.1", "0", "0"})),
       "Unexpected number of input (BPRU) table columns: 6"},
      {"bpru_band_8", with_bpru(bpru_table(kBpruNames, {"1", "8", "0.1", "0.1", "0"})),
       "Unexpected band no. in BPRU table: 1, 8 (should be 1 to 7)"},
      {"quarn_old_extension", quarn_lists("j0001ps.mc.old", true),
       "Unexpected file name extension: "},
      {"quarn_without_position_file", quarn_lists("j0001ps.mc", false), "Can't open file "},
      {"quarn_28_columns", quarn_lists("j0001ps.mc", true, 28),
       "Too many table columns in file 1 = 28"},
  };
}

class ColorlinkInputErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Runs the real program once per case. The message is compared from its start only, so a case can
// leave out what follows, such as a path in the temporary folder.
TEST_P(ColorlinkInputErrorTest, FailsWithItsMessageAndWritesNothing) {
  const ErrorCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> args = c.fixture(dir);
  // The output names are given although none of the files may appear; otherwise a file written
  // elsewhere would escape the folder check.
  args.insert(args.end(),
              {"-o", dir.file("out.tbl"), "-q", dir.file("q.txt"), "-s", dir.file("s.txt")});
  // Taken after the fixture has written its inputs, so that these count as present before the run.
  const FolderFiles before = folder_files(dir.path());
  const ProgramResult r = run_program("colorlink", args, dir.path());
  EXPECT_EQ(r.exit_status, 64) << r.output;
  const std::size_t error = r.output.find("* * * E R R O R:  ");
  // This one must stop the test: without the marker the offset used below would point nowhere
  // useful.
  ASSERT_NE(error, std::string::npos) << r.output;
  // 18 is the length of the marker searched for above, its two closing blanks included. Change
  // both together.
  EXPECT_EQ(r.output.compare(error + 18, c.message.size(), c.message), 0) << r.output;
  expect_folder_kept(before, folder_files(dir.path()));
}

// The case name becomes the suffix, as in
// Inputs/ColorlinkInputErrorTest.FailsWithItsMessageAndWritesNothing/srcid_0, so one case can be
// run by a filter.
INSTANTIATE_TEST_SUITE_P(Inputs, ColorlinkInputErrorTest, ::testing::ValuesIn(error_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
