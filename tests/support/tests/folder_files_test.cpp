// Outputs of two runs compared without the time of the run: only the cards
// that hold it are set aside, every other byte still counts.
#include "tests/support/folder_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text may have at most 80 characters: the subtraction is unsigned, and a longer text would
// ask for a huge string.
std::string card(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// Gives one 2880-byte header block, with the time in both the DATE and the COMMENT card, and one
// data block filled with a single character.
std::string fits_file(const std::string& date, const std::string& stamp, char pixel) {
  std::string header = card("SIMPLE  =                    T") + card("DATE    = '" + date + "'") +
                       card("COMMENT " + stamp) + card("NOUTLIER=                    3") +
                       card("END");
  header.resize(2880, ' ');
  return header + std::string(2880, pixel);
}

TEST(TestSupport, RunTimesAreSetAsideAndNothingElse) {
  using skyweave::testing::FolderFiles;
  using skyweave::testing::without_run_times;
  const std::string stamp = "Sun Dec 27 10:15:12 2026", later_stamp = "Sun Dec 27 10:15:13 2026";
  const FolderFiles first = {{"a.fits", fits_file("2026-12-27T10:15:12", stamp, 'x')},
                             {"a.txt", stamp + "\n"}};
  // The text file has the same stamp in both sets, so the difference lies in a.fits alone.
  FolderFiles later = {{"a.fits", fits_file("2026-12-27T10:15:13", later_stamp, 'x')},
                       {"a.txt", stamp + "\n"}};
  EXPECT_NE(first, later);
  EXPECT_EQ(without_run_times(first), without_run_times(later));
  // Shows that the card between the COMMENT with the time and END is kept.
  EXPECT_NE(without_run_times(first).at("a.fits").find("NOUTLIER="), std::string::npos);
  // Now one thing besides the times differs, the data block, and it must still show.
  later["a.fits"] = fits_file("2026-12-27T10:15:13", later_stamp, 'y');
  EXPECT_NE(without_run_times(first), without_run_times(later));
  later = first;
  // NOUTLIER is the fourth card, so it starts at byte 240; its digit is at offset 29, where one
  // byte is changed.
  later["a.fits"].replace(3 * 80 + 29, 1, "4");  // NOUTLIER = 4
  EXPECT_NE(without_run_times(first), without_run_times(later));
}

}  // namespace
