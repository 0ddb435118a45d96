/*
 * Checks an output writer that builds each file under a temporary name and gives it the target's
 * name only on commit. Most tests follow one path: begin takes the target, the test writes to
 * temp_path as a program would, and commit, discard, destruction or the end of the process settles
 * which bytes the target holds. The folder is then listed to show that no temporary stayed behind.
 * The last tests cover the path checks that tell whether two names lead to one file, which rely on
 * a process-wide record of inputs.
 */
#include "support/output/output_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using skyweave::OutputFile;
using skyweave::synth::read_text_file;
using skyweave::synth::TempDir;
using skyweave::synth::write_text_file;

// Hidden names are kept in the set, so a temporary left under a dot name makes a comparison with
// the expected names fail.
std::set<std::string> folder_names(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  for (dirent* e = readdir(d); e != nullptr; e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.insert(n);
  }
  closedir(d);
  return names;
}

TEST(OutputFile, CommitReplacesTargetAndLeavesNoTemporary) {
  TempDir tmp;
  std::string target = tmp.file("mosaic.fits");
  write_text_file(target, "old");
  OutputFile out;
  ASSERT_TRUE(out.begin(target));
  EXPECT_EQ(read_text_file(target), "old");  // untouched until commit
  // CFITSIO reads a leading "!" as leave to overwrite an existing file, without which it refuses
  // to create one.
  EXPECT_EQ(out.fits_create_name(), "!" + out.temp_path());
  write_text_file(out.temp_path(), "new");
  ASSERT_TRUE(out.commit());
  EXPECT_FALSE(out.active());
  EXPECT_EQ(read_text_file(target), "new");
  EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"mosaic.fits"});

  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // The mask can be read only by setting it, so it is set to 0 and put back at once.
  mode_t mask = umask(0);
  umask(mask);
  // With a mask of 022 this expects 0644, the mode of a plainly created file; a temporary's
  // private 0600 carried over to the target would fail.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// The new file takes the name, whatever was under it: another name of
// the older file (a hard link) and the file a symbolic link led to keep the
// older bytes, and no temporary is left.
TEST(OutputFile, CommitReplacesTheNameNotTheFilesLinkedToIt) {
  TempDir tmp;
  write_text_file(tmp.file("frame.fits"), "older");
  // Both names share one inode here, so writing into the old file instead of renaming over it
  // would change second.fits too.
  ASSERT_EQ(link(tmp.file("frame.fits").c_str(), tmp.file("second.fits").c_str()), 0);
  write_text_file(tmp.file("real.tbl"), "real rows");
  ASSERT_EQ(symlink("real.tbl", tmp.file("link.tbl").c_str()), 0);
  for (const char* name : {"frame.fits", "link.tbl"}) {
    OutputFile out;
    ASSERT_TRUE(out.begin(tmp.file(name)));
    write_text_file(out.temp_path(), "new");
    ASSERT_TRUE(out.commit());
  }
  EXPECT_EQ(read_text_file(tmp.file("frame.fits")), "new");
  EXPECT_EQ(read_text_file(tmp.file("second.fits")), "older");
  struct stat st {};
  // lstat looks at the name itself; stat would follow a surviving link and report a regular file
  // all the same.
  ASSERT_EQ(lstat(tmp.file("link.tbl").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(read_text_file(tmp.file("link.tbl")), "new");
  EXPECT_EQ(read_text_file(tmp.file("real.tbl")), "real rows");
  EXPECT_EQ(folder_names(tmp.path()),
            (std::set<std::string>{"frame.fits", "second.fits", "link.tbl", "real.tbl"}));
}

TEST(OutputFile, DiscardAndDestructionKeepTheOlderFile) {
  TempDir tmp;
  std::string target = tmp.file("table.tbl");
  write_text_file(target, "older rows");
  {
    // Leaving this scope without a commit makes the destructor do the removal; the second object
    // below uses discard instead.
    OutputFile out;
    ASSERT_TRUE(out.begin(target));
    write_text_file(out.temp_path(), "half");
  }
  OutputFile out;
  ASSERT_TRUE(out.begin(target));
  out.discard();
  EXPECT_EQ(read_text_file(target), "older rows");
  EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"table.tbl"});
}

TEST(OutputFile, LongestNameAFolderHoldsCanBeWritten) {
  TempDir tmp;
  // A temporary named by adding characters to the target's name would pass the usual 255-byte
  // limit, and begin would fail.
  const std::string target = tmp.file(std::string(250, 'n') + ".fits");  // 255 characters
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.begin(target, &error)) << error;
  write_text_file(out.temp_path(), "whole");
  ASSERT_TRUE(out.commit(&error)) << error;
  EXPECT_EQ(read_text_file(target), "whole");
}

TEST(OutputFile, RefusesMissingFolderAndFolderTarget) {
  TempDir tmp;
  OutputFile out;
  std::string error;
  EXPECT_FALSE(out.begin(tmp.file("no/such/dir/out.fits"), &error));
  EXPECT_NE(error.find("no/such/dir/out.fits"), std::string::npos);
  EXPECT_FALSE(out.begin(tmp.path(), &error));
  // After a failed begin there is nothing to commit, so commit must report failure too.
  EXPECT_FALSE(out.commit(&error));
}

// A child process starts `count` outputs (the first over an older file)
// and ends without committing them; the folder afterwards holds only what
// was there before.
void expect_child_leaves_nothing(void (*ending)(), int count = 1) {
  TempDir tmp;
  std::string target = tmp.file("frame.fits");
  write_text_file(target, "older");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Installed in the child only, so the test process keeps its own exit and signal behaviour.
    skyweave::install_output_cleanup();
    // Never destroyed by the ending below.
    static std::vector<OutputFile> outs(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const std::string name = i == 0 ? target : tmp.file("out" + std::to_string(i) + ".fits");
      // _exit skips exit handlers and destructors, so a failed child ends without running the
      // cleanup under test or the parent's copied test state.
      if (!outs[i].begin(name)) _exit(9);
      write_text_file(outs[i].temp_path(), "partial");
    }
    ending();
    _exit(8);
  }
  // Death by a signal and exit status 64 both pass the check below, since only statuses 8 and 9
  // are turned down.
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // 8 and 9 mark a child that never reached its ending.
  EXPECT_FALSE(WIFEXITED(wstatus) && (WEXITSTATUS(wstatus) == 8 || WEXITSTATUS(wstatus) == 9));
  EXPECT_EQ(read_text_file(target), "older");
  EXPECT_EQ(folder_names(tmp.path()), std::set<std::string>{"frame.fits"});
}

TEST(OutputFile, ExitAndSignalsRemoveTemporaries) {
  expect_child_leaves_nothing([] { std::exit(64); });
  expect_child_leaves_nothing([] { std::raise(SIGTERM); });
  expect_child_leaves_nothing([] { std::raise(SIGINT); });
}

// The table of temporaries grows with them: well past a first chunk of
// slots, a signal or the exit still removes every one.
TEST(OutputFile, ManyHeldTemporariesAreAllRemoved) {
  // One of the 1300 outputs replaces the older file; the other 1299 would be new names, out1.fits
  // to out1299.fits.
  expect_child_leaves_nothing([] { std::raise(SIGTERM); }, 1300);
  expect_child_leaves_nothing([] { std::exit(64); }, 1300);
}

TEST(OutputFile, SameFileAndRecordedInputsFollowLinks) {
  TempDir tmp;
  std::string input = tmp.file("frames.lst");
  write_text_file(input, "a.fits\n");
  ASSERT_EQ(symlink(input.c_str(), tmp.file("link.lst").c_str()), 0);
  EXPECT_TRUE(skyweave::same_file(input, tmp.file("link.lst")));
  EXPECT_TRUE(skyweave::same_file(input, tmp.path() + "/./frames.lst"));
  EXPECT_FALSE(skyweave::same_file(input, tmp.file("missing.lst")));

  // The record outlives a single test, so it is emptied before use and again at the end.
  skyweave::forget_input_files();
  skyweave::record_input_file(input);
  EXPECT_TRUE(skyweave::is_recorded_input(tmp.file("link.lst")));
  EXPECT_FALSE(skyweave::is_recorded_input(tmp.file("other.lst")));
  skyweave::forget_input_files();
  EXPECT_FALSE(skyweave::is_recorded_input(input));
}

TEST(OutputFile, DistinctOutputNamesFindsOneTargetUnderTwoNames) {
  TempDir tmp;
  write_text_file(tmp.file("old.fits"), "x");
  ASSERT_EQ(symlink(tmp.file("old.fits").c_str(), tmp.file("link.fits").c_str()), 0);
  struct Row {
    std::vector<std::string> names;
    std::string repeated;  // empty: the names are distinct
  };
  // Two empty names do not count as a repeat. a.fits is never created, so its two spellings must
  // be matched by path, while link.fits is matched by following the link. The error gives the
  // later name as it was spelled.
  const std::vector<Row> rows = {
      {{tmp.file("a.fits"), tmp.file("b.fits"), "", ""}, ""},
      {{tmp.file("a.fits"), tmp.file("b.fits"), tmp.file("a.fits")}, tmp.file("a.fits")},
      {{tmp.file("a.fits"), tmp.path() + "/./a.fits"}, tmp.path() + "/./a.fits"},
      {{tmp.file("old.fits"), tmp.file("link.fits")}, tmp.file("link.fits")},
  };
  for (const Row& row : rows) {
    std::string error;
    EXPECT_EQ(skyweave::distinct_output_names(row.names, &error), row.repeated.empty());
    EXPECT_EQ(error,
              row.repeated.empty() ? "" : row.repeated + ": names another output of this run");
  }
}

}  // namespace
