// Path expansion: components, variables, the unset-variable rule and the
// two piece rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/runlog/expand_envvar.h"

namespace {

using skyweave::runlog::expand_envvar_string;
using skyweave::runlog::PieceRule;

struct ExpandRow {
  const char* in;
  const char* first_word;  // PieceRule::kFirstWord
  const char* whole;       // PieceRule::kWholePiece
};

// Runs each path under both piece rules. In the last row kFirstWord looks up RUNLOG_B, expected to
// be unset, and keeps that text while dropping the X; kWholePiece looks up the name with its blank
// and gets the value.
TEST(RunlogExpandEnvvar, SlashRulesAndPieces) {
  setenv("HOME", "/home/u", 1);
  setenv("RUNLOG_X", "xv", 1);
  setenv("RUNLOG_Y", "yv", 1);
  setenv("RUNLOG_B X", "blank", 1);
  // Cleared so that an inherited value cannot make the unset-variable row expand.
  unsetenv("RUNLOG_NOPE");
  const std::vector<ExpandRow> rows = {
      {"$HOME/data/", "/home/u/data/", "/home/u/data/"},
      {"a$RUNLOG_X$RUNLOG_Y", "axvyv", "axvyv"},
      {"//a//b", "/a/b", "/a/b"},
      {"/", "/", "/"},
      {"", "", ""},
      {"plain/file.fits", "plain/file.fits", "plain/file.fits"},
      {"$RUNLOG_NOPE/images.lst", "$RUNLOG_NOPE/images.lst", "$RUNLOG_NOPE/images.lst"},
      {"a$", "a$", "a$"},  // an empty name is never set: kept
      {"/d/$RUNLOG_X.fits", "/d/$RUNLOG_X.fits", "/d/$RUNLOG_X.fits"},  // the name runs to "/" or "$"
      {"$RUNLOG_X/$RUNLOG_Y/", "xv/yv/", "xv/yv/"},
      {"my file/x", "my/x", "my file/x"},
      {"$RUNLOG_B X/f", "$RUNLOG_B/f", "blank/f"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(expand_envvar_string(row.in, PieceRule::kFirstWord), row.first_word) << row.in;
    EXPECT_EQ(expand_envvar_string(row.in, PieceRule::kWholePiece), row.whole) << row.in;
  }
  // Removed again so that the name with a blank does not stay in the environment for later tests.
  unsetenv("RUNLOG_B X");
}

// A 300-character value must come through uncut between the leading slash and the next component.
TEST(RunlogExpandEnvvar, LongValuesAreExpandedWhole) {
  const std::string value(300, 'v');
  setenv("RUNLOG_LONG", value.c_str(), 1);
  EXPECT_EQ(expand_envvar_string("/$RUNLOG_LONG/f", PieceRule::kFirstWord), "/" + value + "/f");
}

}  // namespace
