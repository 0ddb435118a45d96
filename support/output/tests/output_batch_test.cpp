// The batch of a run's outputs: nothing reaches its name before publish,
// everything complete does at publish (also after a later output failed),
// and what is never published leaves the older files and no temporary.
#include "support/output/output_batch.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/output/fits_output.h"
#include "support/output/output_file.h"
#include "support/output/output_stream.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"

namespace {

using skyweave::OutputBatch;
using skyweave::OutputFile;
using skyweave::synth::read_text_file;
using skyweave::synth::TempDir;
using skyweave::synth::write_text_file;
using skyweave::testing::folder_files;
using skyweave::testing::FolderFiles;

// Writes `text` as the output `target` and hands it to the batch.
bool commit_text(const std::string& target, const std::string& text, OutputBatch* batch,
                 std::string* error) {
  OutputFile out;
  if (!out.begin(target, error)) return false;
  write_text_file(out.temp_path(), text);
  return out.commit(error, batch);
}

TEST(OutputBatch, PublishPutsEveryHeldOutputUnderItsName) {
  TempDir tmp;
  TempDir other;  // a second folder
  write_text_file(tmp.file("a.fits"), "older a");
  const FolderFiles before = folder_files(tmp.path());
  OutputBatch batch;
  std::string error;
  ASSERT_TRUE(commit_text(tmp.file("a.fits"), "new a", &batch, &error)) << error;
  ASSERT_TRUE(commit_text(tmp.file("b.fits"), "first b", &batch, &error)) << error;
  ASSERT_TRUE(commit_text(other.file("c.tbl"), "c", &batch, &error)) << error;
  // A second output of one name in a run is refused before it is begun.
  EXPECT_FALSE(commit_text(tmp.file("b.fits"), "second b", &batch, &error));
  EXPECT_EQ(error, tmp.file("b.fits") + ": names another output of this run");
  EXPECT_EQ(batch.held(), 3u);
  // Held outputs are only under their temporary names.
  EXPECT_EQ(read_text_file(tmp.file("a.fits")), "older a");
  EXPECT_EQ(skyweave::testing::new_names(before, folder_files(tmp.path())).size(), 2u);

  ASSERT_TRUE(batch.publish(&error)) << error;
  EXPECT_EQ(batch.held(), 0u);
  EXPECT_EQ(folder_files(tmp.path()), (FolderFiles{{"a.fits", "new a"}, {"b.fits", "first b"}}));
  EXPECT_EQ(folder_files(other.path()), (FolderFiles{{"c.tbl", "c"}}));
  struct stat st {};
  ASSERT_EQ(stat(tmp.file("b.fits").c_str(), &st), 0);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  EXPECT_TRUE(batch.publish(&error));  // an empty batch publishes nothing
}

// One output of the batch cannot be renamed (a folder took its name after
// it began): it is removed, the others still reach their names, and the
// error names it.
TEST(OutputBatch, FailedOutputAmongOthersIsRemovedAndTheRestPublished) {
  TempDir tmp;
  OutputBatch batch;
  std::string error;
  ASSERT_TRUE(commit_text(tmp.file("one.fits"), "1", &batch, &error)) << error;
  ASSERT_TRUE(commit_text(tmp.file("two.fits"), "2", &batch, &error)) << error;
  ASSERT_EQ(mkdir(tmp.file("two.fits").c_str(), 0755), 0);
  write_text_file(tmp.file("two.fits/kept"), "kept");
  ASSERT_TRUE(commit_text(tmp.file("three.fits"), "3", &batch, &error)) << error;
  EXPECT_FALSE(batch.publish(&error));
  EXPECT_EQ(error.rfind(tmp.file("two.fits") + ": ", 0), 0u) << error;
  EXPECT_EQ(folder_files(tmp.path()), (FolderFiles{{"one.fits", "1"}, {"three.fits", "3"}}));
  EXPECT_EQ(read_text_file(tmp.file("two.fits/kept")), "kept");
  EXPECT_EQ(batch.held(), 0u);
}

// A run that reads a file again asks whether a held output replaces it.
TEST(OutputBatch, HoldsTheFilesItsOutputsReplace) {
  TempDir tmp;
  write_text_file(tmp.file("frame.fits"), "input");
  write_text_file(tmp.file("other.fits"), "other");
  OutputBatch batch;
  std::string error;
  EXPECT_FALSE(batch.holds(tmp.file("frame.fits")));
  OutputFile update;
  ASSERT_TRUE(update.begin_update(tmp.file("frame.fits"), &error)) << error;
  write_text_file(update.temp_path(), "corrected");
  ASSERT_TRUE(update.commit(&error, &batch)) << error;
  ASSERT_TRUE(commit_text(tmp.file("new.fits"), "new", &batch, &error)) << error;
  EXPECT_TRUE(batch.holds(tmp.path() + "/./frame.fits"));
  EXPECT_FALSE(batch.holds(tmp.file("other.fits")));
  EXPECT_FALSE(batch.holds(tmp.file("new.fits")));
  ASSERT_TRUE(batch.publish(&error)) << error;
  EXPECT_FALSE(batch.holds(tmp.file("frame.fits")));
  EXPECT_EQ(read_text_file(tmp.file("frame.fits")), "corrected");
}

TEST(OutputBatch, DiscardAndDestructionKeepTheOlderFiles) {
  TempDir tmp;
  write_text_file(tmp.file("map.fits"), "older");
  const FolderFiles before = folder_files(tmp.path());
  std::string error;
  {
    OutputBatch batch;
    ASSERT_TRUE(commit_text(tmp.file("map.fits"), "never published", &batch, &error)) << error;
  }
  OutputBatch batch;
  ASSERT_TRUE(commit_text(tmp.file("map.fits"), "discarded", &batch, &error)) << error;
  ASSERT_TRUE(commit_text(tmp.file("new.fits"), "discarded", &batch, &error)) << error;
  batch.discard();
  EXPECT_EQ(batch.held(), 0u);
  EXPECT_EQ(folder_files(tmp.path()), before);
}

TEST(OutputBatch, FullBatchPublishesItself) {
  TempDir tmp;
  OutputBatch batch;
  std::string error;
  for (std::size_t i = 0; i < OutputBatch::kMaxHeld + 1; ++i) {
    const std::string name = "f" + std::to_string(i) + ".fits";
    ASSERT_TRUE(commit_text(tmp.file(name), name, &batch, &error)) << error;
  }
  EXPECT_EQ(batch.held(), 1u);
  EXPECT_EQ(folder_files(tmp.path()).size(), OutputBatch::kMaxHeld + 1);  // one temporary
  EXPECT_EQ(read_text_file(tmp.file("f0.fits")), "f0.fits");
  ASSERT_TRUE(batch.publish(&error)) << error;
  EXPECT_EQ(read_text_file(tmp.file("f128.fits")), "f128.fits");
}

// A child holds more in-place updates than kMaxHeld, tells the parent on
// `ready` and publishes them; the parent ends it by SIGTERM `delay_us` later.
// Result: the texts the files hold afterwards.
std::set<std::string> texts_after_interrupted_update(const TempDir& tmp, std::size_t count,
                                                     int delay_us) {
  for (std::size_t i = 0; i < count; ++i) {
    write_text_file(tmp.file("f" + std::to_string(i) + ".fits"), "old");
  }
  int ready[2];
  EXPECT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  EXPECT_GE(pid, 0);
  if (pid == 0) {
    skyweave::install_output_cleanup();
    static OutputBatch batch;
    std::string error;
    for (std::size_t i = 0; i < count; ++i) {
      OutputFile out;
      if (!out.begin_update(tmp.file("f" + std::to_string(i) + ".fits"), &error)) _exit(9);
      write_text_file(out.temp_path(), "new");
      if (!out.commit(&error, &batch) || batch.held() != i + 1) _exit(9);
    }
    if (write(ready[1], "r", 1) != 1) _exit(9);
    batch.publish(&error);
    pause();  // the signal ends the child, also when it comes after publish
    _exit(8);
  }
  char byte = 0;
  EXPECT_EQ(read(ready[0], &byte, 1), 1);
  usleep(static_cast<useconds_t>(delay_us));
  kill(pid, SIGTERM);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGTERM) << wstatus;
  EXPECT_EQ(folder_files(tmp.path()).size(), count) << "a temporary is left";
  std::set<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    texts.insert(read_text_file(tmp.file("f" + std::to_string(i) + ".fits")));
  }
  return texts;
}

// In-place updates are published together past kMaxHeld, and a SIGTERM
// that lands while they are renamed waits for the last rename: whenever it
// comes, every file is old or every file is new.
TEST(OutputBatch, InterruptedInPlaceUpdateLeavesAllOldOrAllNew) {
  for (int delay_us : {0, 100, 300, 1000, 3000, 10000}) {
    SCOPED_TRACE(delay_us);
    TempDir tmp;
    const std::set<std::string> texts =
        texts_after_interrupted_update(tmp, OutputBatch::kMaxHeld + 70, delay_us);
    EXPECT_EQ(texts.size(), 1u);
  }
}

// A child holds two complete outputs (one over an older file) and ends
// before publishing: the folder keeps only what was there.
void expect_unpublished_run_leaves_nothing(void (*ending)()) {
  TempDir tmp;
  write_text_file(tmp.file("frame.fits"), "older");
  const FolderFiles before = folder_files(tmp.path());
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    skyweave::install_output_cleanup();
    static OutputBatch batch;  // never destroyed by the ending below
    std::string error;
    if (!commit_text(tmp.file("frame.fits"), "complete", &batch, &error) ||
        !commit_text(tmp.file("other.fits"), "complete", &batch, &error)) {
      _exit(9);
    }
    ending();
    _exit(8);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  EXPECT_FALSE(WIFEXITED(wstatus) && (WEXITSTATUS(wstatus) == 8 || WEXITSTATUS(wstatus) == 9));
  EXPECT_EQ(folder_files(tmp.path()), before);
}

TEST(OutputBatch, ExitAndSignalsBeforePublishRemoveHeldOutputs) {
  expect_unpublished_run_leaves_nothing([] { std::exit(64); });
  expect_unpublished_run_leaves_nothing([] { std::raise(SIGTERM); });
  expect_unpublished_run_leaves_nothing([] { std::raise(SIGHUP); });
}

// The stdio and FITS forms still find a failed write at commit: nothing is
// held, and what the batch already holds is published.
TEST(OutputBatch, WriteFailureIsFoundAtCommitNotHeld) {
  TempDir tmp;
  write_text_file(tmp.file("stars.tbl"), "older\n");
  OutputBatch batch;
  std::string error;
  ASSERT_TRUE(commit_text(tmp.file("first.tbl"), "first\n", &batch, &error)) << error;
  skyweave::OutputStream stream;
  skyweave::FitsOutput fits;
  bool stream_committed = true, fits_committed = true;
  {
    skyweave::testing::ScopedFileSizeLimit limit(100);
    ASSERT_TRUE(stream.open(tmp.file("stars.tbl"), &error)) << error;
    for (int i = 0; i < 100; ++i) std::fprintf(stream.get(), "%8d row\n", i);
    stream_committed = stream.commit(&error, &batch);
    EXPECT_EQ(error, tmp.file("stars.tbl") + ": File too large");
    ASSERT_TRUE(fits.create(tmp.file("image.fits"), &error)) << error;
    int status = 0;
    long axes[2] = {8, 8};
    fits_create_img(fits.get(), FLOAT_IMG, 2, axes, &status);
    fits_committed = status == 0 && fits.commit(&error, &batch);
  }
  EXPECT_FALSE(stream_committed);
  EXPECT_FALSE(fits_committed);
  EXPECT_EQ(batch.held(), 1u);
  ASSERT_TRUE(batch.publish(&error)) << error;
  EXPECT_EQ(folder_files(tmp.path()),
            (FolderFiles{{"first.tbl", "first\n"}, {"stars.tbl", "older\n"}}));
}

}  // namespace
