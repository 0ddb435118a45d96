// aimtune's outputs from whole runs on the 3 x 3 dither: the refined-pointing
// table read back against the headers, the tangent-shift table against the
// printed solution, aligned columns for short and long names, a header
// update that fails and changes nothing, the CROTA2 form, a second run and
// the twist-model sweep; and the negative-variance warning of the update.
#include <fitsio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune_solution.h"
#include "pointing/aimtune/tests/aimtune_fixture.h"
#include "pointing/aimtune/tests/aimtune_lsq.h"
#include "support/table/tarn.h"
#include "synth/pointing_dither.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/astropy_table.h"

namespace {

using skyweave::synth::DitherFrames;
using skyweave::synth::PointingDither;
using skyweave::synth::TempDir;

// Reads in binary mode, so comparisons of two texts are byte for byte. A file that cannot be
// opened gives an empty text and no failure, so a caller that needs the file has to check for its
// content.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A newline at the end adds no empty line: "a" and "b", each with its newline, give two lines, and
// so they do when the last newline is missing.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Reads one numeric keyword and gives NaN when the file or the key is missing. NaN fails EXPECT_EQ
// and EXPECT_NEAR against any number, so a missing keyword cannot pass as a value. `found` is for
// tests that expect the key to be absent.
double header_key(const std::string& path, const char* key, int* found = nullptr) {
  fitsfile* f = nullptr;
  int st = 0;
  double value = std::nan("");
  // CFITSIO calls do nothing once the status is set, so a failed open carries through the read to
  // the return.
  fits_open_file(&f, path.c_str(), READONLY, &st);
  fits_read_key(f, TDOUBLE, key, &value, nullptr, &st);
  if (found != nullptr) *found = st == 0;
  // The close has a status of its own so that `st` still tells how the read went. The messages of
  // a missing key are then cleared, or they would stay on CFITSIO's stack for a later call.
  int ignored = 0;
  fits_close_file(f, &ignored);
  fits_clear_errmsg();
  return st == 0 ? value : std::nan("");
}

// The dither with its lists naming the frames by `names` (copies of d<i>.fits).
struct Field {
  TempDir dir;
  // Its `image_names` keep the paths as first written. After a rename they lead nowhere, so tests
  // find the frames through `names`.
  DitherFrames d;
  std::vector<std::string> names;

  // `list` may be shorter than the dither: with one name, frame 0 gets it and the others stay
  // d1.fits, d2.fits and so on. The frames are renamed and not copied, so the folder holds each
  // one once.
  explicit Field(const PointingDither& dither, const std::vector<std::string>& list = {}) {
    mkdir(dir.file("codes").c_str(), 0755);
    // The folder that the runs name with -a has to exist before the first run.
    skyweave::synth::write_text_file(dir.file("codes/aimtune_errcodes.h"), aimtune_test::kCodeFile);
    d = skyweave::synth::write_pointing_dither(dir, dither);
    std::string images;
    for (std::size_t i = 0; i < d.image_names.size(); ++i) {
      names.push_back(i < list.size() ? list[i] : "d" + std::to_string(i) + ".fits");
      if (names[i] != "d" + std::to_string(i) + ".fits") {
        std::rename(d.image_names[i].c_str(), dir.file(names[i]).c_str());
      }
      images += names[i] + "\n";
    }
    // Written last, over the list that came with the dither, because the names are settled only
    // now. The table list needs no change, as its tables keep their names.
    skyweave::synth::write_text_file(dir.file("images.lst"), images);
  }
  // Runs in the dither's folder, so the short names in the lists and in `extra` are found there. A
  // log name is already given here; a test that needs another one has to build its own arguments.
  skyweave::testing::ProgramResult run(std::vector<std::string> extra) const {
    std::vector<std::string> args = {"-f1", "images.lst", "-f2", "tables.lst",
                                     "-a",  "codes",      "-l",  "run.log"};
    args.insert(args.end(), extra.begin(), extra.end());
    return skyweave::testing::run_program("aimtune", args, dir.path());
  }
};

// Holds one table handle from construction to destruction. A failed open leaves `h` negative,
// which tests check before they read, and the destructor then closes nothing.
struct TableReader {
  int h = -1;
  explicit TableReader(const std::string& path) {
    TblFileInfo* info = nullptr;
    h = tbl_open(path.c_str(), &info);
  }
  ~TableReader() {
    if (h >= 0) tbl_close(h);
  }
  // Looks the column up by name, so the order of the columns does not matter. A failed read is
  // reported with the column's name and gives NaN, which also fails the caller's comparison.
  double real(int row, const char* column) const {
    double v = std::nan("");
    EXPECT_EQ(tbl_colval(h, row, tbl_column(h, column), TBL_TYPE_DOUBLE, &v), 0) << column;
    return v;
  }
  std::string text(int row, const char* column) const {
    int st = 0;
    return tbl_colstr(h, row, tbl_column(h, column), &st);
  }
  // Stays 0 if no count is delivered, so a check for nine rows fails.
  int rows() const {
    int n = 0;
    tbl_numcheck(h, &n);
    return n;
  }
};

// The bars of the three header rows stand at the same places, and no data
// row has anything but a blank under a bar.
void expect_aligned(const std::string& table) {
  std::vector<std::string> bars, rows;
  for (const auto& line : lines_of(table)) {
    // Keyword lines start with a backslash and have no columns to align.
    if (line.empty() || line[0] == '\\') continue;
    (line[0] == '|' ? bars : rows).push_back(line);
  }
  // An ASSERT in a helper ends the helper and not the test that called it; the test goes on with
  // its own checks.
  ASSERT_EQ(bars.size(), 3u);
  std::vector<std::size_t> at;
  for (std::size_t p = 0; p < bars[0].size(); ++p) {
    if (bars[0][p] == '|') at.push_back(p);
  }
  for (const auto& row : bars) {
    std::vector<std::size_t> here;
    for (std::size_t p = 0; p < row.size(); ++p) {
      if (row[p] == '|') here.push_back(p);
    }
    EXPECT_EQ(here, at) << row;
  }
  for (const auto& row : rows) {
    // The first and the last bar are left out, since they close the table and do not stand between
    // two columns. With bars at 0, 5 and 9, position 5 is the one tested. A value too wide for its
    // column would put a digit there.
    for (std::size_t k = 1; k + 1 < at.size(); ++k)
      EXPECT_EQ(row[at[k]], ' ') << row << " at " << at[k];
  }
}

// Observation keywords of ordinary size: the defaults of missing ones
// (-99999999) are wider than their columns.
PointingDither field_dither() {
  // CHANNEL and MIRGAMMA are left out on purpose, so the tests can also see the filler of a
  // missing keyword.
  PointingDither d;
  d.seed = 7;
  // The fraction .125 is exact in binary, so this value can be compared for equality after its way
  // through the header and the table.
  d.extra_cards = {skyweave::synth::fits_card("SCLK_OBS", 823456789.125),
                   skyweave::synth::fits_card("EXPTIME", 30.0),
                   skyweave::synth::fits_card("DCEID", 12345),
                   skyweave::synth::fits_card("EXPID", 12),
                   skyweave::synth::fits_card("DCENUM", 3),
                   skyweave::synth::fits_card("INSTRUME", "HALCAM"),
                   skyweave::synth::fits_card("AORKEY", 4242)};
  return d;
}

// Names of 6 characters (shorter than the Filename title).
TEST(AimtuneOutputs, TablesReadBackAndMatchTheHeadersAndTheSolution) {
  std::vector<std::string> short_names;
  for (int i = 0; i < 9; ++i) short_names.push_back("d" + std::to_string(i) + ".fit");
  const Field field(field_dither(), short_names);
  // The option -qa makes the run keep QAlogfile.txt, which is read at the end of this test.
  const auto result = field.run({"-o", "refined.tbl", "-ot", "shifts.tbl", "-v", "-qa"});
  ASSERT_EQ(result.exit_status, 0) << result.output;
  const std::string refined = file_text(field.dir.file("refined.tbl"));
  expect_aligned(refined);
  const TableReader table(field.dir.file("refined.tbl"));
  // Without an open table all the reads below would fail one by one.
  ASSERT_GE(table.h, 0);
  char value[300] = "";
  int k = 0;
  // The header card is named AORKEY, but the table has its value under AOR.
  EXPECT_EQ(tbl_keyval(table.h, "AOR", value, &k), 0);
  EXPECT_STREQ(value, "4242");
  // No frame has a CHANNEL card, so the table's keyword holds the filler.
  EXPECT_EQ(tbl_keyval(table.h, "CHANNEL", value, &k), 0);
  EXPECT_STREQ(value, "-99999999");
  ASSERT_EQ(table.rows(), 9);
  // These names serve both as table columns and as header keywords, so one string looks up both
  // sides of the comparison.
  const char* from_header[] = {"RARFND",   "DECRFND",  "PA_RFND",  "ERARFND",  "EDECRFND",
                               "EPA_RFND", "CSRDRFND", "CD11RFND", "CD12RFND", "CD21RFND",
                               "CD22RFND", "RARESID",  "DECRESID", "XC_RESID", "YC_RESID",
                               "EXCRESID", "EYCRESID", "CSDXCYC"};
  for (int r = 0; r < 9; ++r) {
    SCOPED_TRACE(r);
    const std::string path = field.dir.file(field.names[static_cast<std::size_t>(r)]);
    EXPECT_EQ(table.text(r, "Filename"), field.names[static_cast<std::size_t>(r)]);
    EXPECT_EQ(table.text(r, "RefFlag"), header_key(path, "RFNDFLAG") != 0 ? "T" : "F");
    for (const char* key : from_header) {
      const double want = header_key(path, key);
      // The tolerance is relative for large values and absolute below 1: a right ascension of 210
      // may differ by 2.1e-4, a residual of 0.001 by 1e-6.
      EXPECT_NEAR(table.real(r, key), want, 1e-6 * std::fmax(1.0, std::fabs(want))) << key;
    }
    // The table gives the twist residual with the opposite sign of the header's position angle
    // residual.
    EXPECT_NEAR(table.real(r, "CT2RESID"), -header_key(path, "PA_RESID"), 1e-6);
    EXPECT_EQ(table.real(r, "SCLK_OBS"), 823456789.125);
    EXPECT_EQ(table.real(r, "DCEID"), 12345.0);
    EXPECT_EQ(table.real(r, "MIRGAMMA"), -99999999.0);
  }
  // The tangent-shift table holds what the solution printed.
  const TableReader shifts(field.dir.file("shifts.tbl"));
  ASSERT_EQ(shifts.rows(), 9);
  // Collects seven numbers per image under the number printed, which starts at 1. The three shifts
  // go in front and the four errors to the back, so the order is right whichever of the two lines
  // comes first.
  std::map<int, std::vector<double>> printed;
  for (const auto& line : lines_of(result.output)) {
    int i = 0;
    double v[4] = {};
    // The result is 4 only when the whole pattern was read, so other lines of the output fall
    // through.
    if (std::sscanf(line.c_str(),
                    "aimtune_compute_tangentshifts: Image %d: theta=%lf, Xshift=%lf, Yshift=%lf",
                    &i, &v[0], &v[1], &v[2]) == 4) {
      printed[i].insert(printed[i].begin(), v, v + 3);
    }
    if (std::sscanf(line.c_str(),
                    "aimtune_compute_covariance: Image %d: ERR_theta=%lf, ERR_Xshift=%lf, "
                    "ERR_Yshift=%lf, Cov(Xshift,Yshift)=%lf",
                    &i, &v[0], &v[1], &v[2], &v[3]) == 5) {
      printed[i].insert(printed[i].end(), v, v + 4);
    }
  }
  const char* columns[] = {"Theta", "XT", "YT", "Err_Theta", "ErrXT", "ErrYT", "CovXY"};
  for (int r = 0; r < 9; ++r) {
    // Row r belongs to image r + 1. An image that was not printed gives an empty vector here and
    // fails on its size, before any element is read.
    ASSERT_EQ(printed[r + 1].size(), 7u) << r;
    for (int c = 0; c < 7; ++c) {
      const double want = printed[r + 1][static_cast<std::size_t>(c)];
      // The covariance is a product of two errors and can be far below 1.5e-6, where a fixed
      // tolerance would let a wrong value pass, so it has a relative one. The other six columns
      // may differ by about one unit in the sixth decimal.
      EXPECT_NEAR(shifts.real(r, columns[c]), want, c == 6 ? 1e-6 * std::fabs(want) : 1.5e-6)
          << r << " " << columns[c];
    }
  }
  EXPECT_NE(result.output.find("\nPercentRefinedImages "), std::string::npos);
  const std::string qa = file_text(field.dir.file("QAlogfile.txt"));
  EXPECT_NE(qa.find(" \nFollowing values are in units of arc-seconds.\n \nImage # | Inp-Refnd RA"),
            std::string::npos)
      << qa;
  // All nine frames count as refined, the reference among them, hence 100.0.
  EXPECT_NE(qa.find("\nPrcntRefinedImages 100.0 ## Percentage of input images refined (%)\n"),
            std::string::npos)
      << qa;
}

TEST(AimtuneOutputs, LongNamesAlignAndCrota2HeadersGetNoRefinedMatrix) {
  PointingDither dither = field_dither();
  // The frames are written with CDELT and CROTA2 instead of a CD matrix, the case in which no
  // refined matrix is put into the header.
  dither.form = skyweave::synth::LinearForm::kCdeltCrota;
  const std::string long_name = "a_frame_with_a_name_of_forty_chars_.fits";
  ASSERT_EQ(long_name.size(), 40u);
  // Frame 0 alone gets the long name and the others keep 7 characters, so the column has to be as
  // wide as the longest name in all rows.
  const Field field(dither, {long_name});
  const auto result = field.run({"-o", "refined.tbl"});
  ASSERT_EQ(result.exit_status, 0) << result.output;
  expect_aligned(file_text(field.dir.file("refined.tbl")));
  const TableReader table(field.dir.file("refined.tbl"));
  ASSERT_EQ(table.rows(), 9);
  EXPECT_EQ(table.text(0, "Filename"), long_name);
  for (int r = 0; r < 9; ++r) {
    // Starts as 1, so the check below passes only if the lookup really reported the key as
    // missing.
    int found = 1;
    header_key(field.dir.file(field.names[static_cast<std::size_t>(r)]), "CD11RFND", &found);
    EXPECT_FALSE(found) << r;
    for (const char* key : {"CD11RFND", "CD12RFND", "CD21RFND", "CD22RFND"}) {
      // -99999999.0 in the column's "%+9.6e".
      EXPECT_EQ(table.text(r, key), "-1.000000e+08") << r << key;
    }
  }
}

// Frames without any observation keyword, in absolute mode: every filler
// (-99999999) stays in its column, so the star counts of NASTROM read as
// counted, and astropy's reader takes the table as ours does.
TEST(AimtuneOutputs, FillersStayInTheirColumnsForEveryReader) {
  // Has no extra cards, unlike `field_dither`, so the observation columns are all filled with the
  // default.
  PointingDither dither;
  dither.seed = 7;
  const Field field(dither);
  // Lists all stars of the dither. That makes the count of absolute matches per frame predictable:
  // it is the number of stars the frame sees.
  std::vector<int> every_star(field.d.stars.size());
  for (std::size_t k = 0; k < every_star.size(); ++k) every_star[k] = static_cast<int>(k);
  // Writes grf.tbl and abs.lst into the run's folder, so it has to come before the run that names
  // them.
  aimtune_test::write_absolute_inputs(field.dir, field.d, every_star);
  const auto result =
      field.run({"-f3", "grf.tbl", "-f4", "abs.lst", "-sr", "10", "-o", "refined.tbl"});
  ASSERT_EQ(result.exit_status, 0) << result.output;
  const std::string path = field.dir.file("refined.tbl");
  expect_aligned(file_text(path));
  const TableReader table(path);
  ASSERT_EQ(table.rows(), 9);
  for (int r = 0; r < 9; ++r) {
    SCOPED_TRACE(r);
    for (const char* key : {"SCLK_OBS", "EXPTIME", "DCEID", "EXPID", "DCENUM", "MIRGAMMA"}) {
      // The exact comparison shows that no digit of the filler was cut off or run into the next
      // column.
      EXPECT_EQ(table.real(r, key), -99999999.0) << key;
    }
    // NASTROM comes after columns that hold fillers, or beside them; a filler that left its column
    // would change the number read here.
    EXPECT_EQ(table.real(r, "NASTROM"),
              static_cast<double>(field.d.seen[static_cast<std::size_t>(r)].size()));
    EXPECT_EQ(table.real(r, "Index"), r + 1.0);
  }
  // The skip leaves the test at this point, but the checks above have already been made.
  if (!skyweave::testing::astropy_available()) GTEST_SKIP() << "astropy is not installed";
  EXPECT_TRUE(skyweave::testing::astropy_reads_as_we_do({path}));
}

// A compressed image can be read but not updated: the update fails at it,
// after the images before it were updated in their copies.
TEST(AimtuneOutputs, AFailedHeaderUpdateChangesNothing) {
  const Field field(field_dither());
  const std::string plain = field.dir.file("d4.fits");
  fitsfile* in = nullptr;
  fitsfile* out = nullptr;
  int st = 0;
  // One status goes through all five calls and is checked once after them. The name ending in .gz
  // makes CFITSIO compress the file, and the three 1s copy the HDUs before, at and after the
  // current one, which is the whole file.
  fits_open_file(&in, plain.c_str(), READONLY, &st);
  fits_create_file(&out, (field.dir.file("d4.fits.gz")).c_str(), &st);
  fits_copy_file(in, out, 1, 1, 1, &st);
  fits_close_file(out, &st);
  fits_close_file(in, &st);
  ASSERT_EQ(st, 0);
  // Leaves the compressed frame as the only d4, so the run cannot update a plain one in its place.
  std::remove(plain.c_str());
  std::string list = file_text(field.dir.file("images.lst"));
  // Replaces the 7 characters of "d4.fits". The frame keeps its place as the fifth in the list, so
  // four frames come before the one that fails.
  list.replace(list.find("d4.fits"), 7, "d4.fits.gz");
  skyweave::synth::write_text_file(field.dir.file("images.lst"), list);
  const auto before = skyweave::testing::folder_files(field.dir.path());
  const auto result = field.run({"-o", "refined.tbl"});
  // 112 is CFITSIO's code for writing to a file opened read-only; the log has the same number in
  // hexadecimal, 0x0070.
  EXPECT_EQ(result.exit_status, 112) << result.output;
  EXPECT_NE(result.output.find("aimtune_output_keywords: I_fits_return_status = 112\n"),
            std::string::npos)
      << result.output;
  const std::string log = file_text(field.dir.file("run.log"));
  EXPECT_NE(log.find("0x0070"), std::string::npos) << log;
  // refined.tbl is not among the exceptions, so a table left by the failed run would be found, as
  // would a changed frame.
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(field.dir.path()),
                                        {"run.log", "QAlogfile.txt"});
}

// A tangent-shift table cut short by a full disk leaves no table, and the
// run stops before the header update; a refined-pointing table that cannot
// be created ends the run with the same code.
TEST(AimtuneOutputs, ATableThatCannotBeWrittenLeavesNone) {
  const Field field(field_dither());
  const auto before = skyweave::testing::folder_files(field.dir.path());
  skyweave::testing::ProgramLimits limits;
  // A limit on file size stands in for the full disk: a write past 1200 bytes fails, which cuts
  // the table of nine frames short.
  limits.file_size = 1200;
  const auto cut =
      skyweave::testing::run_program_limited("aimtune",
                                             {"-f1", "images.lst", "-f2", "tables.lst", "-a",
                                              "codes", "-l", "run.log", "-ot", "shifts.tbl"},
                                             field.dir.path(), limits);
  EXPECT_EQ(cut.exit_status, 0x46) << cut.output;
  // Compares the frames as well, which shows that the run ended before it touched a header. The
  // cut table must be gone, since shifts.tbl is not excepted.
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(field.dir.path()),
                                        {"run.log", "QAlogfile.txt"});
  // Here the table's folder does not exist, so the failure is in creating the file and not in
  // writing to it.
  const auto missing = field.run({"-o", "no/such/folder/refined.tbl"});
  EXPECT_EQ(missing.exit_status, 0x46) << missing.output;
}

// A full disk names the file that could not be written, by its own name
// and never the hidden copy, with the system's reason; the code and the
// inputs stay as they were.
TEST(AimtuneOutputs, AFullDiskNamesTheFileAndTheReason) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    // In bytes, for any file the run writes. 2880 is one FITS block, while a frame needs at least
    // one for its header and one for its pixels, so the updated copy cannot be completed.
    long long file_size;
    std::string target;  // named in the failure line
    int exit_status;
  };
  const std::vector<Row> rows = {
      // CFITSIO's WRITE_ERROR in the header update's code.
      {"header update", {}, 2880, "d0.fits", 106},
      {"tangent table", {"-ot", "shifts.tbl"}, 1200, "shifts.tbl", 0x46},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new field for each row, so one row's failed run cannot affect the next.
    const Field field(field_dither());
    const auto before = skyweave::testing::folder_files(field.dir.path());
    skyweave::testing::ProgramLimits limits;
    limits.file_size = row.file_size;
    std::vector<std::string> args = {"-f1", "images.lst", "-f2", "tables.lst", "-a", "codes"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const auto r =
        skyweave::testing::run_program_limited("aimtune", args, field.dir.path(), limits);
    EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
    // The colon and blank on both sides make sure that the bare name is printed: a path before it
    // or a suffix after it would not match.
    EXPECT_NE(r.output.find(": " + row.target + ": "), std::string::npos) << r.output;
    // The system's own text for a write past the size limit.
    EXPECT_NE(r.output.find("File too large"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(".tmp"), std::string::npos) << r.output;
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(field.dir.path()),
                                          {"QAlogfile.txt"});
  }
}

// The lists aimtune reads are inputs of the run: a table named like one is
// refused before anything is written (exit 0x46, as for a table that cannot
// be created), and a log named like one goes to standard output instead.
TEST(AimtuneOutputs, AnOutputNamingAnInputListIsRefused) {
  struct Row {
    std::vector<std::string> args;
    int exit_status;
  };
  const std::vector<std::string> absolute = {"-f3", "grf.tbl", "-f4", "abs.lst"};
  // Takes the arguments by value, so the mode's options are added to a copy that belongs to the
  // row.
  auto in_absolute_mode = [&](std::vector<std::string> a) {
    a.insert(a.end(), absolute.begin(), absolute.end());
    return a;
  };
  const Row rows[] = {{{"-o", "images.lst"}, 0x46},
                      {{"-ot", "tables.lst"}, 0x46},
                      {{"-l", "images.lst"}, 0},
                      // Absolute mode: the GRF table and the absolute list.
                      {in_absolute_mode({"-o", "grf.tbl"}), 0x46},
                      {in_absolute_mode({"-o", "abs.lst"}), 0x46},
                      {in_absolute_mode({"-ot", "grf.tbl"}), 0x46},
                      {in_absolute_mode({"-ot", "abs.lst"}), 0x46}};
  // The row with the log expects 0, since the run goes on with its log on standard output; the
  // other rows expect the refusal.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    const Field field(field_dither());
    std::vector<int> every_star(field.d.stars.size());
    for (std::size_t k = 0; k < every_star.size(); ++k) every_star[k] = static_cast<int>(k);
    // Written for all rows, also those without absolute mode, so that the four inputs exist and
    // can be compared in each of them.
    aimtune_test::write_absolute_inputs(field.dir, field.d, every_star);
    std::map<std::string, std::string> inputs;
    for (const char* name : {"images.lst", "tables.lst", "grf.tbl", "abs.lst"}) {
      inputs[name] = file_text(field.dir.file(name));
    }
    // Not `field.run`, which already passes -l run.log: one of the rows has its own -l.
    std::vector<std::string> args = {"-f1", "images.lst", "-f2", "tables.lst", "-a", "codes"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const auto r = skyweave::testing::run_program("aimtune", args, field.dir.path());
    EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
    // The refusal's code and the function that reports it are looked for only where the run is
    // refused.
    if (row.exit_status != 0) {
      EXPECT_NE(r.output.find("Status Message: 0x0046\n"), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("from Function 0x001e"), std::string::npos) << r.output;
    }
    // Holds for the run that succeeds as well: a log written over images.lst would show here.
    for (const auto& [name, text] : inputs)
      EXPECT_EQ(file_text(field.dir.file(name)), text) << name;
  }
}

TEST(AimtuneOutputs, ASecondRunReplacesTheKeywordsAndTheSweepChangesNothing) {
  const Field field(field_dither());
  ASSERT_EQ(field.run({}).exit_status, 0);
  std::vector<std::string> first;
  // The frames after the first run, as whole files, to compare with after the second.
  for (const auto& name : field.names) first.push_back(file_text(field.dir.file(name)));
  struct stat info;
  // The sweep file appears only with -d, so the plain run must not have left one; otherwise the
  // checks at the end could read an old file.
  EXPECT_NE(stat(field.dir.file("aimtune_data.dump6").c_str(), &info), 0);
  const auto result = field.run({"-d"});
  ASSERT_EQ(result.exit_status, 0) << result.output;
  for (std::size_t i = 0; i < field.names.size(); ++i) {
    // Only the run's own values may differ; the second run reads the same
    // pointing, so they do not.
    EXPECT_EQ(file_text(field.dir.file(field.names[i])), first[i]) << field.names[i];
    const std::string text = first[i];
    std::size_t cards = 0;
    // Header cards are 80 characters long, so the walk goes from card to card up to END. The
    // keyword is padded to its 8 characters, so longer names do not count, and ERARFND does not
    // because the comparison starts at the card's first column.
    for (std::size_t at = 0; at + 80 <= text.size() && text.compare(at, 3, "END") != 0; at += 80) {
      cards += text.compare(at, 8, "RARFND  ") == 0;
    }
    // One card after the first run, and the bytes are the same after the second: the keyword was
    // replaced and not added again.
    EXPECT_EQ(cards, 1u);
  }
  const auto dump = lines_of(file_text(field.dir.file("aimtune_data.dump6")));
  // The 36001 lines of the sweep and two others, of which the title is the second line of the
  // file.
  ASSERT_EQ(dump.size(), 36003u);
  EXPECT_EQ(dump[1], "Sanity check of refined sky twist-angle model.");
  int sweep = 0;
  for (const auto& line : dump) sweep += line.rfind("WCScrota2=", 0) == 0;
  EXPECT_EQ(sweep, 36001);
}

// A covariance beyond what the errors allow makes var XC negative at a
// refined CROTA2 of 45 degrees.
TEST(AimtuneOutputs, ANegativeVarianceGivesZeroAndAWarning) {
  TempDir dir;
  skyweave::synth::FrameDescription frame;
  const std::string path = dir.file("f.fits");
  skyweave::synth::write_frame(path, frame);
  AimtuneSolution s;
  // The solution is filled by hand for one image, so each vector has one entry and `image_count`
  // below has to be 1.
  s.wcs.push_back(skyweave::synth::frame_wcs(frame));
  s.refined_ra = {frame.ra}, s.refined_dec = {frame.dec};
  s.refined_crota2 = {45.0}, s.observed_crota2 = {45.0};
  // Errors of 1e-5 allow a covariance of at most 1e-10, and this one is twice that. Turned by 45
  // degrees, the variances are 1e-10 - 2e-10 on one axis and 1e-10 + 2e-10 on the other, before
  // any scaling. So one is negative and the other is not.
  s.err_ra = {1e-5}, s.err_dec = {1e-5}, s.cov_ra_dec = {-2e-10}, s.err_crota2 = {0.0};
  s.resid_ra = {0.0}, s.resid_dec = {0.0}, s.resid_crota2 = {0.0};
  AimtuneFiles files;
  files.image_names = {path};
  AimtuneImages images;
  images.image_count = 1;
  AimtuneMatch match;
  AimtuneStatus status;
  testing::internal::CaptureStdout();
  aimtune_output_keywords(s, files, images, &status, match);
  const std::string printed = testing::internal::GetCapturedStdout();
  // The negative variance is a warning and must not end the update.
  EXPECT_EQ(status.code, 0);
  EXPECT_NE(
      printed.find("\naimtune_output_keywords: *** Warning: variance in refined XC is negative; "
                   "setting EXCRESID explicitly to zero; continuing...\n"),
      std::string::npos)
      << printed;
  // A missing keyword would read as NaN, so this also shows that the zero was written to the
  // header.
  EXPECT_EQ(header_key(path, "EXCRESID"), 0.0);
  EXPECT_GT(header_key(path, "EYCRESID"), 0.0);
  // The Y variance is positive, so its warning must not appear.
  EXPECT_EQ(printed.find("EYCRESID explicitly"), std::string::npos);
}

}  // namespace
