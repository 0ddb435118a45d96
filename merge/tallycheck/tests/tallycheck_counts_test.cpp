// The counts from first principles, the clean lists and the position
// variances, against the test's own reading of the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "merge/common/tests/colorlink_run.h"
#include "merge/tallycheck/tests/tallycheck_fixture.h"
#include "synth/text_files.h"
#include "tests/support/tables/tarn_readback.h"

namespace tallycheck_test {
namespace {

using skyweave::synth::read_text_file;

// Recomputes the summary from the rows in plain code and compares it with what the program writes.
// expected_counts applies the row rules and fills an Expected, qa_text renders that as the exact
// QA file, and the tests check it against the file and its echo. Other tests take their reference
// from colorlink's counts or from small tables whose result can be worked out by hand. The arrays
// are sized for three bands: eight combinations, and variance sums indexed from 1.
struct Expected {
  long long per[8] = {}, usable = 0, ndet = 0, nabove = 0;
  double dx2[4] = {}, dy2[4] = {};
  long long terms[4] = {};
};

// Without use_all a row counts when its CnfFlg holds nothing but 0 and 1, at least two members are
// positive and at least one exceeds snr_min. With use_all each row counts and the flux takes the
// place of the SNR. Only tables of three bands fit.
Expected expected_counts(const Table& t, float snr_min, bool use_all) {
  Expected e;
  for (const Row& r : t.rows) {
    if (!use_all && r.cnf.find_first_not_of("01") != std::string::npos) continue;
    int ndet = 0, nabove = 0, comb = 0;
    for (std::size_t b = 0; b < 3; ++b) {
      const Member& m = r.members[b];
      // An absent member gets a value far below zero, so it fails both comparisons below without a
      // separate test.
      const float v = m.srcid > 0 ? std::stof(use_all ? std::to_string(m.flux) : m.snr) : -9.9e9f;
      if (v > 0) {
        ++ndet;
        // The first band is the lowest bit: members in the first and third band give 1 + 4 = 5,
        // labelled 101.
        comb |= 1 << b;
      }
      if (v > snr_min) ++nabove;
    }
    if (!use_all && !(ndet >= 2 && nabove >= 1)) continue;
    ++e.per[comb];
    ++e.usable;
    e.ndet += ndet;
    e.nabove += nabove;
    for (std::size_t b = 0; b < 3; ++b) {
      // The variance terms depend on the source ID and not on a positive value, so terms can
      // exceed the detections of a band. The skip is also needed because std::stod throws on the
      // empty text of an absent member.
      if (r.members[b].srcid == 0) continue;
      e.dx2[b + 1] += std::pow(std::stod(r.members[b].dx), 2);
      e.dy2[b + 1] += std::pow(std::stod(r.members[b].dy), 2);
      ++e.terms[b + 1];
    }
  }
  return e;
}

std::string qa_text(const Expected& e, bool use_all) {
  const char* labels[] = {"", "001", "010", "011", "100", "101", "110", "111"};
  std::string s = " Sp.Comb.  Count\n ========  =====\n";
  // The longest text is the pair of detection lines: 38 + 9 + 1 and 31 + 9 + 1 characters, 89 in
  // all, plus the terminating null.
  char line[96];
  // Combination 0 has no line of its own, though with use_all its rows are still part of the
  // total.
  for (int c = 1; c < 8; ++c) {
    std::snprintf(line, sizeof line, " %s   %5lld\n", labels[c], e.per[c]);
    s += line;
  }
  std::snprintf(line, sizeof line, " ===============\n Total:%9lld\n", e.usable);
  s += line;
  if (use_all) {
    std::snprintf(line, sizeof line, " No. Detections:%9lld\n", e.ndet);
  } else {
    std::snprintf(line, sizeof line,
                  " No. Detections usable for statistics:%9lld\n"
                  " No. Detections with S/N > min:%9lld\n",
                  e.ndet, e.nabove);
  }
  return s + line;
}

TEST(TallycheckCounts, FromFirstPrinciples) {
  skyweave::synth::TempDir dir;
  const Table t = seeded_table(84, 400);
  // A single minimum is given for three bands, so the run also shows that the last value is
  // repeated for the bands after it.
  const auto r = run_tallycheck(dir, t, {"-b", "merged.tbl", "-q", "qa.txt", "-s", "12.5"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const Expected e = expected_counts(t, 12.5f, false);
  const std::string qa = qa_text(e, false);
  EXPECT_EQ(read_text_file(dir.file("qa.txt")), qa);
  EXPECT_NE(r.output.find("\n" + qa), std::string::npos) << r.output;  // echoed line by line
  EXPECT_NE(r.output.find(" No. of Bands:  3\n Using SNRmins:  12.5 12.5 12.5\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.rfind("tallycheck 1.61 A61214 execution ended on ", std::string::npos) !=
                std::string::npos,
            true);
  // The variances: the means of the squared uncertainties of the usable rows.
  const auto var = lines_of(read_text_file(dir.file("qa.txt.AvgPosnVar")));
  ASSERT_EQ(var.size(), 4u);
  EXPECT_EQ(var[0], " Band AvgPosnVarX AvgPosnVarY NDeltas");
  // Ordinal 3 is band 5: the file shows band numbers, while the sums are indexed by ordinal.
  const int bands[] = {0, 1, 2, 5};
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(std::stoi(var[k].substr(0, 5)), bands[k]);
    const double mx = e.dx2[k] / static_cast<double>(e.terms[k]);
    const double my = e.dy2[k] / static_cast<double>(e.terms[k]);
    // The fields are 5, 12, 12 and 8 wide and start at 0, 5, 17 and 29. Five decimals of the
    // mantissa round by at most half of the 1e-5 relative tolerance.
    EXPECT_NEAR(std::stod(var[k].substr(5, 12)), mx, mx * 1e-5);
    EXPECT_NEAR(std::stod(var[k].substr(17, 12)), my, my * 1e-5);
    EXPECT_EQ(std::stoll(var[k].substr(29, 8)), e.terms[k]);
    EXPECT_EQ(var[k].substr(5, 12).find('E'), 8u);  // " 1.23456E-02"
  }
  // The echo has an empty line before and after the table; the file itself has neither.
  EXPECT_NE(r.output.find("\n\n Band AvgPosnVarX AvgPosnVarY NDeltas\n" + var[1] + "\n" + var[2] +
                          "\n" + var[3] + "\n\n"),
            std::string::npos);
}

// The rows of a table colorlink wrote, as the tests' own reading of them.
Table rows_of_merged_table(const std::string& path) {
  const skyweave::testing::TarnCells cells = skyweave::testing::read_tarn_cells(path);
  // A missing column is reported without stopping, since a fatal assertion cannot be used in a
  // function that returns a value. The test fails and the reading goes on with column 0.
  auto column = [&](const std::string& name) {
    for (std::size_t c = 0; c < cells.names.size(); ++c)
      if (cells.names[c] == name) return c;
    ADD_FAILURE() << "no column " << name;
    return std::size_t{0};
  };
  Table t;
  for (const auto& cell : cells.rows) {
    Row r;
    r.cnf = cell[column("CnfFlg")];
    // Members are added in band order, because expected_counts takes the position of a member as
    // its bit.
    for (int band : t.bands) {
      const std::string b = std::to_string(band);
      Member m;
      m.srcid = std::stoi(cell[column("srcid" + b)]);
      m.flux = std::stod(cell[column("flux" + b)]);
      m.snr = cell[column("SNR_" + b)];
      m.dx = cell[column("Delta_X_" + b)];
      m.dy = cell[column("Delta_Y_" + b)];
      r.members.push_back(m);
    }
    t.rows.push_back(r);
  }
  return t;
}

// On a real colorlink run (companions make some CnfFlg characters 2 or
// more): the counts from the row rules, and with -u colorlink's own counts.
TEST(TallycheckCounts, OnARealColorlinkRun) {
  skyweave::synth::TempDir dir;
  const merge_test::ColorlinkRun run = merge_test::colorlink_run(dir, 1500, 8401);
  ASSERT_EQ(run.run.exit_status, 0) << run.run.output.substr(0, 2000);
  const Table t = rows_of_merged_table(dir.file("merged.tbl"));
  const auto confused = std::count_if(t.rows.begin(), t.rows.end(), [](const Row& r) {
    return r.cnf.find_first_not_of("01") != std::string::npos;
  });
  // Guards the test itself: without a row flagged above 1, the rejection of such rows would go
  // unexercised.
  EXPECT_GT(confused, 0);
  auto r = skyweave::testing::run_program(
      "tallycheck", {"-b", "merged.tbl", "-q", "qa.txt", "-s", "12.5"}, dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(read_text_file(dir.file("qa.txt")), qa_text(expected_counts(t, 12.5f, false), false));
  r = skyweave::testing::run_program("tallycheck", {"-b", "merged.tbl", "-q", "all.txt", "-u"},
                                     dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto counts = lines_of(read_text_file(dir.file("counts.txt")));
  const auto qa = lines_of(read_text_file(dir.file("all.txt")));
  // The QA file is one line longer than the counts file because it ends with the detections.
  ASSERT_EQ(qa.size(), counts.size() + 1);
  for (std::size_t i = 2; i < 9; ++i) {
    EXPECT_EQ(qa[i].substr(1, 3), counts[i].substr(4, 3));
    EXPECT_EQ(std::stoll(qa[i].substr(4)), std::stoll(counts[i].substr(7)));
  }
  EXPECT_EQ(std::stoll(qa[10].substr(7)), std::stoll(counts[10].substr(7)));
}

// The same comparison as above on a seeded table, with the reference text made by the fixture, so
// it does not depend on a colorlink run.
TEST(TallycheckCounts, UseAllEqualsColorlinksCounts) {
  skyweave::synth::TempDir dir;
  const Table t = seeded_table(85, 300);
  const auto r = run_tallycheck(dir, t, {"-b", "merged.tbl", "-q", "qa.txt", "-u"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto counts = lines_of(counts_file_text(t));
  const auto qa = lines_of(read_text_file(dir.file("qa.txt")));
  ASSERT_EQ(qa.size(), counts.size() + 1);  // and the detections line
  for (std::size_t i = 2; i < 9; ++i) {
    EXPECT_EQ(qa[i].substr(1, 3), counts[i].substr(4, 3));  // 001 ... 111 in order
    EXPECT_EQ(std::stoll(qa[i].substr(4)), std::stoll(counts[i].substr(7)));
  }
  EXPECT_EQ(std::stoll(qa[10].substr(7)), std::stoll(counts[10].substr(7)));
  // Sixteen characters reach the colon, which tells this line from the longer wording printed
  // without -u.
  EXPECT_EQ(qa.back().substr(0, 16), " No. Detections:");
}

TEST(TallycheckCounts, CleanLists) {
  Table t = seeded_table(86, 60);
  // The first row is fixed so that the first list entries are known. It passes with two
  // detections, both above the default minimum of 10, and has a gap in the second band.
  t.rows[0].cnf = "000000";
  t.rows[0].members = {{17, 5.0, "30.00", "0.1", "0.1"}, {0, 0, "", "", ""},
                       {2005, 6.0, "20.00", "0.2", "0.2"}};
  skyweave::synth::TempDir dir;
  auto r = run_tallycheck(dir, t, {"-b", "merged.tbl", "-q", "qa.txt", "-c", "2"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  auto lines = lines_of(read_text_file(dir.file("qa.txt.CleanDets")));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "\\ Generated by tallycheck vsn 1.61 A61214");
  EXPECT_EQ(lines[1], "\\ Detections usable for statistical processing in file:");
  EXPECT_EQ(lines[2], "\\ merged.tbl");
  EXPECT_EQ(lines[3], "|B| srcid |");
  // The absent second member leaves no line, and B shows the ordinal: the member of band 5 is
  // listed under 3.
  EXPECT_EQ(lines[4], " 1      17");
  EXPECT_EQ(lines[5], " 3    2005");
  r = run_tallycheck(dir, t, {"-b", "merged.tbl", "-q", "qa.txt", "-c", "1"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  lines = lines_of(read_text_file(dir.file("qa.txt.CleanMrgs")));
  // No -s is given here, so the default minimum of 10 applies.
  const Expected e = expected_counts(t, 10.0f, false);
  // Four heading lines, then one line for each usable row.
  ASSERT_EQ(lines.size(), 4 + static_cast<std::size_t>(e.usable));
  EXPECT_EQ(lines[1], "\\ Merged sources usable for statistical processing in file:");
  EXPECT_EQ(lines[3], "| IDNum |");
  EXPECT_EQ(lines[4], "       1");
}

TEST(TallycheckCounts, WideCountsAreWrittenWhole) {
  // 100,000 rows of combination 011 (bands 1 and 2).
  Table t;
  Row row;
  row.cnf = "000000";
  row.members = {{1, 5.0, "20.00", "0.1", "0.1"}, {2, 6.0, "20.00", "0.1", "0.1"},
                 {0, 0, "", "", ""}};
  // 100,000 is the smallest count that no longer fits the five-character field.
  t.rows.assign(100000, row);
  skyweave::synth::TempDir dir;
  const auto r = run_tallycheck(dir, t, {"-b", "merged.tbl", "-q", "qa.txt"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto qa = lines_of(read_text_file(dir.file("qa.txt")));
  // Combination 3 stands at index 2 + 3 - 1 = 4, and its line is one character longer than the
  // others. The total has nine characters and still fits.
  EXPECT_EQ(qa[4], " 011   100000");
  EXPECT_EQ(qa[2], " 001       0");
  EXPECT_EQ(qa[10], " Total:   100000");
}

TEST(TallycheckCounts, FourBandsAndABandWithoutTerms) {
  Table t;
  t.bands = {1, 2, 3, 4};
  t.delta_bands = 4;
  Row row;
  row.cnf = std::string(12, '0');
  row.members.assign(4, Member{3, 5.0, "20.00", "0.5", "0.25"});
  t.rows.assign(1234, row);
  skyweave::synth::TempDir dir;
  auto r = run_tallycheck(dir, t, {"-b", "merged.tbl", "-q", "qa.txt"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  auto qa = lines_of(read_text_file(dir.file("qa.txt")));
  // Two headings, 2^4 - 1 = 15 combinations, then the rule, the total and the two detection lines.
  ASSERT_EQ(qa.size(), 2u + 15u + 4u);
  EXPECT_EQ(qa[2 + 14], " 1111    1234");
  EXPECT_EQ(qa[2], " 0001       0");
  // Band 5 of a three-band table without a usable member: its means are NaN.
  Table three = seeded_table(12, 100);
  // Rows can still be usable through the first two bands, so the table is written with no terms
  // for the third.
  for (Row& x : three.rows) x.members[2] = Member{};
  r = run_tallycheck(dir, three, {"-b", "merged.tbl", "-q", "qa.txt"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto var = lines_of(read_text_file(dir.file("qa.txt.AvgPosnVar")));
  ASSERT_EQ(var.size(), 4u);
  EXPECT_EQ(var[3], "    5         NaN         NaN       0");
}

TEST(TallycheckCounts, Banners) {
  skyweave::synth::TempDir dir;
  const auto r = run_tallycheck(dir, seeded_table(13, 10), {"-b", "merged.tbl", "-q", "qa.txt"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto lines = lines_of(r.output);
  const std::string begun = "tallycheck Version: 1.61 A61214 execution begun on ";
  ASSERT_EQ(lines[0].substr(0, begun.size()), begun);
  const std::string when = lines[0].substr(begun.size());  // "12/27/26 at 13:23:30"
  ASSERT_EQ(when.size(), 20u);
  // Picks out just the separators: the slashes at 2 and 5, " at " from 8, and the colons at 14 and
  // 17. The digits depend on the clock and are not compared.
  EXPECT_EQ(when.substr(2, 1) + when.substr(5, 1) + when.substr(8, 4) + when.substr(14, 1) +
                when.substr(17, 1),
            "// at ::");
  const std::string ended = "tallycheck 1.61 A61214 execution ended on ";
  // The end banner takes two lines: the closing time, then the CPU use.
  const std::string& last = lines[lines.size() - 2];
  EXPECT_EQ(last.substr(0, ended.size()), ended);
  const std::string& cpu = lines.back();
  // A leading blank, a 9-character number, 18 of text, an 8-character number and 21 of text; the
  // second text therefore starts at 36.
  ASSERT_EQ(cpu.size(), 1u + 9u + 18u + 8u + 21u);
  EXPECT_EQ(cpu.substr(10, 18), " CPU seconds used;");
  EXPECT_EQ(cpu.substr(36), " system seconds used.");
  // The first number fills characters 1 to 9, so with two decimals its point is at 7.
  EXPECT_EQ(cpu.substr(7, 1), ".");
}

}  // namespace
}  // namespace tallycheck_test
