// The output rule as the built programs follow it, seen from outside: a
// library preloaded into each run (sync_trace_shim.c) records its flushes,
// renames and threads. New outputs are only renamed; outputs that replace
// inputs of the run are flushed, with their folders, before the first input
// is replaced; no program starts a thread; a run killed between two outputs
// leaves every name whole; and the writer's core needs no CFITSIO.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frames/common/tests/source_fixture.h"
#include "pointing/aimtune/tests/aimtune_fixture.h"
#include "synth/fits_frames.h"
#include "synth/regridded_frames.h"
#include "synth/synthsky.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::TempDir;
using skyweave::synth::write_list_file;
using skyweave::synth::write_text_file;
using skyweave::testing::FolderFiles;
using skyweave::testing::ProgramResult;

// One line of a run's trace, paths made absolute and canonical.
struct Event {
  std::string kind;  // "fdatasync", "fsync", "rename" or "thread"
  std::string from, to;
};

std::string canonical_in(const std::string& dir, const std::string& path) {
  const fs::path p = path.empty() || path[0] == '/' ? fs::path(path) : fs::path(dir) / path;
  return fs::weakly_canonical(p).string();
}

std::vector<Event> read_trace(const std::string& trace, const std::string& cwd) {
  std::vector<Event> events;
  std::istringstream in(fs::exists(trace) ? skyweave::synth::read_text_file(trace) : "");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    Event e;
    words >> e.kind >> e.from >> e.to;
    if (!e.from.empty()) e.from = canonical_in(cwd, e.from);
    if (!e.to.empty()) e.to = canonical_in(cwd, e.to);
    events.push_back(e);
  }
  return events;
}

// Sets an environment variable for one scope (the programs run inherit it).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = std::make_unique<std::string>(old);
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::unique_ptr<std::string> old_;
};

struct TracedRun {
  ProgramResult result;
  std::vector<Event> events;
};

// Runs `program` (a name in the build's bin folder, or a path) in `dir`
// with the trace library preloaded; `kill_after` > 0 ends it by SIGKILL
// right after that many renames.
TracedRun run_traced(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir, int kill_after = 0) {
  const TempDir trace_dir;  // outside the run's folder, which tests compare
  const std::string trace = trace_dir.file("trace");
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The sanitizer runtime wants to be loaded first; the trace library,
  // preloaded, comes before it.
  ScopedEnv asan_order("ASAN_OPTIONS",
                       std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
  ScopedEnv preload("LD_PRELOAD", SYNC_TRACE_SHIM);
  ScopedEnv where("SKYWEAVE_SYNC_TRACE", trace);
  ScopedEnv kill("SKYWEAVE_KILL_AFTER_RENAMES", std::to_string(kill_after));
  TracedRun run;
  skyweave::testing::ProgramLimits limits;
  limits.seconds = 120;
  run.result = skyweave::testing::run_program_limited(program, args, dir, limits);
  run.events = read_trace(trace, dir);
  return run;
}

std::size_t count_kind(const std::vector<Event>& events, const std::string& kind) {
  std::size_t n = 0;
  for (const Event& e : events) n += e.kind == kind;
  return n;
}

std::string folder_of(const std::string& path) { return fs::path(path).parent_path().string(); }

// Inputs of the runs ------------------------------------------------------

// `frames` SIP frames of 96 x 96 with uncertainty images and their lists
// (the synthetic data set) and a grid that holds them all; returns
// tesswarp's arguments.
std::vector<std::string> write_warp_inputs(const std::string& dir, int frames) {
  SynthSpec spec;
  spec.frames = frames;
  spec.size = 96;
  spec.stars = 12;
  synth_write_dataset(spec, dir);
  SynthGrid grid;
  grid.naxis1 = 560;
  grid.naxis2 = 420;
  grid.crpix1 = 280.5;
  grid.crpix2 = 210.5;
  write_text_file(dir + "/grf.tbl", synth_grf_table(grid));
  return {"-id", "frames.lst", "-iu", "uncs.lst", "-fi", "grf.tbl", "-g", "geom.tbl", "-c", "cov"};
}

// Five small float images, three in data1 and two in data2, their list and
// an offset table in seamlevel's layout; returns offsetpeel's arguments.
std::vector<std::string> write_offset_inputs(const std::string& dir) {
  std::vector<std::string> images;
  std::string table =
      "|Image_id|   Offset    |  del_Offset  | outliers |\n"
      "|  int   |    real     |     real     |   int    |\n";
  for (int k = 1; k <= 5; ++k) {
    const std::string folder = k <= 3 ? "data1" : "data2";
    fs::create_directories(dir + "/" + folder);
    images.push_back(dir + "/" + folder + "/f" + std::to_string(k) + ".fits");
    skyweave::synth::FrameDescription frame;
    frame.nx = 16;
    frame.ny = 12;
    frame.ra += 0.001 * k;
    skyweave::synth::write_frame(images.back(), frame);
    char row[100];
    std::snprintf(row, sizeof row, " %8d  %12.5e  %12.5e  %5d\n", k, 0.25 * k, 0.1, 0);
    table += row;
  }
  write_list_file(dir + "/images.lst", images);
  write_text_file(dir + "/off.tbl", table);
  return {"-i", "images.lst", "-t", "off.tbl"};
}

std::vector<std::string> offset_images(const std::string& dir) {
  std::vector<std::string> images;
  for (int k = 1; k <= 5; ++k) {
    images.push_back(
        canonical_in(dir, (k <= 3 ? "data1/f" : "data2/f") + std::to_string(k) + ".fits"));
  }
  return images;
}

// Six regridded frames of 40 x 40 on a 96 x 96 grid; returns tesspaircull's
// arguments (the frames stand in for deviation images: every value a
// detection).
std::vector<std::string> write_pair_inputs(const std::string& dir) {
  skyweave::synth::RegriddedSetSpec spec;
  spec.grid = 96;
  spec.frame = 40;
  spec.frames = 6;
  skyweave::synth::write_regridded_set(dir, spec);
  return {"-f", "grf.tbl", "-g", "geom.tbl", "-mi", "1", "-o", dir + "/dual"};
}

// What a run must show ----------------------------------------------------

void expect_no_flush(const std::vector<Event>& events) {
  EXPECT_EQ(count_kind(events, "fdatasync") + count_kind(events, "fsync"), 0u);
  EXPECT_GT(count_kind(events, "rename"), 0u) << "the run wrote nothing";
}

// Every target is replaced by a rename whose temporary was flushed before
// the first rename of any of them, and each target's folder is flushed
// before that first rename and after the last.
void expect_updates_flushed(const std::vector<Event>& events,
                            const std::vector<std::string>& targets) {
  std::size_t first = events.size(), last = 0;
  std::set<std::string> folders;
  for (std::size_t i = 0; i < events.size(); ++i) {
    for (const std::string& t : targets) {
      if (events[i].kind != "rename" || events[i].to != t) continue;
      first = std::min(first, i);
      last = std::max(last, i);
      folders.insert(folder_of(t));
    }
  }
  ASSERT_LT(first, events.size()) << "no target was renamed";
  for (const std::string& t : targets) {
    SCOPED_TRACE(t);
    std::string temp;
    for (const Event& e : events) {
      if (e.kind == "rename" && e.to == t) temp = e.from;
    }
    ASSERT_FALSE(temp.empty()) << "not replaced";
    bool flushed = false;
    for (std::size_t i = 0; i < first; ++i) {
      flushed = flushed || (events[i].kind == "fdatasync" && events[i].from == temp);
    }
    EXPECT_TRUE(flushed) << "its temporary was not flushed before the first rename";
  }
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    bool before = false, after = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
      const bool synced = events[i].kind == "fsync" && events[i].from == folder;
      before = before || (synced && i < first);
      after = after || (synced && i > last);
    }
    EXPECT_TRUE(before) << "folder not flushed before the renames";
    EXPECT_TRUE(after) << "folder not flushed after the renames";
  }
}

struct FlushCase {
  const char* what;
  std::string program;
  // Writes the inputs into the run's folder; returns the arguments.
  std::function<std::vector<std::string>(const TempDir&)> inputs;
  // Checks the trace of the run in the folder.
  std::function<void(const std::vector<Event>&, const std::string&)> expect;
};

std::vector<FlushCase> flush_cases() {
  return {
      {"tesswarp over 12 frames: new outputs only", "tesswarp",
       [](const TempDir& dir) { return write_warp_inputs(dir.path(), 12); },
       [](const std::vector<Event>& events, const std::string&) { expect_no_flush(events); }},
      {"tesspaircull: new outputs only", "tesspaircull",
       [](const TempDir& dir) { return write_pair_inputs(dir.path()); },
       [](const std::vector<Event>& events, const std::string&) { expect_no_flush(events); }},
      {"offsetpeel with -o: new outputs only", "offsetpeel",
       [](const TempDir& dir) {
         std::vector<std::string> args = write_offset_inputs(dir.path());
         args.insert(args.end(), {"-o", "peeled"});
         return args;
       },
       [](const std::vector<Event>& events, const std::string&) { expect_no_flush(events); }},
      {"offsetpeel without -o: every image replaced in place", "offsetpeel",
       [](const TempDir& dir) { return write_offset_inputs(dir.path()); },
       [](const std::vector<Event>& events, const std::string& dir) {
         expect_updates_flushed(events, offset_images(dir));
       }},
      {"aimtune's header update: both frames replaced in place", "aimtune",
       [](const TempDir&) {
         return std::vector<std::string>{"-f1", "images.lst", "-f2", "tables.lst", "-a", "codes"};
       },
       [](const std::vector<Event>& events, const std::string& dir) {
         expect_updates_flushed(events, {canonical_in(dir, "a.fits"), canonical_in(dir, "b.fits")});
       }},
      {"planetosky with -o equal to -i: the table replaced in place", "planetosky",
       [](const TempDir& dir) {
         const std::string grid = srcconv_test::write_grf_table(dir, "grf.tbl", {});
         const std::string table =
             srcconv_test::write_pixel_table(dir, "src.tbl", {{1, 100.5, 75.5, 0.3, 0.08, 0.12}});
         return std::vector<std::string>{"-r", grid, "-i", table, "-o", table};
       },
       [](const std::vector<Event>& events, const std::string& dir) {
         expect_updates_flushed(events, {canonical_in(dir, "src.tbl")});
       }},
      {"the writer's core: a new output", OUTPUT_CORE_PROBE,
       [](const TempDir&) {
         return std::vector<std::string>{"out.txt", "new\n"};
       },
       [](const std::vector<Event>& events, const std::string&) { expect_no_flush(events); }},
      {"the writer's core: an input replaced in place", OUTPUT_CORE_PROBE,
       [](const TempDir& dir) {
         write_text_file(dir.file("in.txt"), "old\n");
         return std::vector<std::string>{"-u", "in.txt", "new\n"};
       },
       [](const std::vector<Event>& events, const std::string& dir) {
         expect_updates_flushed(events, {canonical_in(dir, "in.txt")});
       }},
  };
}

// The flushes of each run, and that no run starts a thread (a thread
// started, or more than one in /proc/self/task at any flush, rename or the
// end of the run).
TEST(OutputRule, FlushesOnlyWhereAnInputIsReplacedAndNoThread) {
  for (const FlushCase& c : flush_cases()) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    std::unique_ptr<aimtune_test::RunDir> aimtune_dir;
    std::string dir = tmp.path();
    if (c.program == "aimtune") {  // its fixture makes a folder of its own
      aimtune_dir = std::make_unique<aimtune_test::RunDir>();
      dir = aimtune_dir->path();
    }
    const std::vector<std::string> args = c.inputs(tmp);
    const TracedRun run = run_traced(c.program, args, dir);
    ASSERT_EQ(run.result.exit_status, 0) << run.result.output;
    c.expect(run.events, canonical_in(dir, "."));
    EXPECT_EQ(count_kind(run.events, "thread"), 0u) << "the run started a thread";
  }
}

// A FITS file's bytes with the cards of its first header that hold the
// time of the run blanked: keywords beginning with DATE, and comments that
// are a date ("COMMENT Sun Dec 27 10:07:22 2026").
bool is_date_comment(const std::string& card) {
  // A: capital, a: small letter, 9: digit, #: digit or blank.
  const std::string form = "COMMENT Aaa Aaa #9 99:99:99 9999";
  if (card.size() < form.size() || card.find_first_not_of(' ', form.size()) != std::string::npos) {
    return false;
  }
  for (std::size_t i = 0; i < form.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(card[i]);
    const bool fits = form[i] == 'A'   ? std::isupper(c) != 0
                      : form[i] == 'a' ? std::islower(c) != 0
                      : form[i] == '9' ? std::isdigit(c) != 0
                      : form[i] == '#' ? (std::isdigit(c) != 0 || c == ' ')
                                       : card[i] == form[i];
    if (!fits) return false;
  }
  return true;
}

std::string without_dates(std::string bytes) {
  for (std::size_t at = 0; at + 80 <= bytes.size(); at += 80) {
    const std::string card = bytes.substr(at, 80);
    if (card.compare(0, 8, "END     ") == 0) break;
    if (card.compare(0, 4, "DATE") == 0 || is_date_comment(card)) {
      bytes.replace(at, 80, std::string(80, ' '));
    }
  }
  return bytes;
}

// A run killed by SIGKILL right after one of its renames, next to the same
// run left to finish: every name it left holds either what it held before
// the run or, when the run renamed an output over it, that output whole, as
// the finished run wrote it. Temporaries may be left (nothing removes them
// after SIGKILL) but only under their hidden names.
struct KillCase {
  const char* what;
  std::string program;
  std::function<std::vector<std::string>(const std::string&)> inputs;
  std::vector<std::string> folders;  // the folders to compare, relative
  int kill_after;
};

void expect_killed_run_whole(const KillCase& c) {
  TempDir tmp;
  const std::string killed = tmp.file("killed"), finished = tmp.file("finished");
  fs::create_directories(killed);
  fs::create_directories(finished);
  const std::vector<std::string> args = c.inputs(killed);
  c.inputs(finished);
  std::vector<FolderFiles> before;
  for (const std::string& f : c.folders) {
    before.push_back(skyweave::testing::folder_files(killed + "/" + f));
  }
  const TracedRun complete = run_traced(c.program, args, finished);
  ASSERT_EQ(complete.result.exit_status, 0) << complete.result.output;
  const TracedRun run = run_traced(c.program, args, killed, c.kill_after);
  ASSERT_EQ(run.result.term_signal, SIGKILL) << run.result.output;
  std::set<std::string> renamed;
  for (const Event& e : run.events) {
    if (e.kind == "rename") renamed.insert(e.to);
  }
  ASSERT_EQ(renamed.size(), static_cast<std::size_t>(c.kill_after));
  for (std::size_t k = 0; k < c.folders.size(); ++k) {
    const std::string folder = killed + "/" + c.folders[k];
    for (const auto& [name, bytes] : skyweave::testing::folder_files(folder)) {
      SCOPED_TRACE(c.folders[k] + "/" + name);
      if (name[0] == '.') {
        EXPECT_NE(name.find(".tmp"), std::string::npos) << "a hidden file that is no temporary";
        continue;
      }
      if (renamed.count(canonical_in(folder, name)) != 0) {
        const FolderFiles done = skyweave::testing::folder_files(finished + "/" + c.folders[k]);
        ASSERT_EQ(done.count(name), 1u);
        EXPECT_TRUE(without_dates(bytes) == without_dates(done.at(name)))
            << "differs from the finished run's output";
      } else {
        ASSERT_EQ(before[k].count(name), 1u) << "a name the run never renamed an output to";
        EXPECT_TRUE(bytes == before[k].at(name)) << "changed without a rename";
      }
    }
  }
}

TEST(OutputRule, RunKilledBetweenTwoOutputsLeavesEveryNameWhole) {
  const KillCase cases[] = {
      {"tesswarp over 12 frames, killed after its 7th output",
       "tesswarp",
       [](const std::string& dir) { return write_warp_inputs(dir, 12); },
       {"."},
       7},
      {"offsetpeel in place, killed after replacing 2 of 5 images",
       "offsetpeel",
       write_offset_inputs,
       {".", "data1", "data2"},
       2},
  };
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.what);
    expect_killed_run_whole(c);
  }
}

// The libraries a program records as needed, with those they need in turn.
std::string needed_libraries(const std::string& program) {
  std::string out;
  std::FILE* p = popen(("ldd '" + program + "' 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// A program that links only the writer's core records no CFITSIO, in a
// build that links with --as-needed and in one that does not; a program
// that reads FITS does (the check can see the library).
TEST(OutputRule, WriterCoreNeedsNoCfitsio) {
  const std::string probe = needed_libraries(OUTPUT_CORE_PROBE);
  EXPECT_NE(probe.find("libc.so"), std::string::npos) << probe;
  EXPECT_EQ(probe.find("libcfitsio"), std::string::npos) << probe;
  const std::string warp = needed_libraries(skyweave::testing::program_path("tesswarp"));
  EXPECT_NE(warp.find("libcfitsio"), std::string::npos) << warp;
}

}  // namespace
