// The suite's one way to write an output file: it is created under a
// temporary name beside its target and renamed over the target only when
// complete. A failed or interrupted run therefore leaves an older file of
// that name untouched and never a new file that looks complete.
//
//   skyweave::OutputFile out;
//   if (!out.begin(target, &error)) ...           // reserve the temporary
//   write to out.temp_path() (FITS: out.fits_create_name())
//   close the file, then out.commit(&error)        // rename over the target
//
// An OutputFile that is destroyed, or whose process exits or is ended by
// SIGINT, SIGTERM or SIGHUP (after install_output_cleanup), before commit
// removes its temporary.
//
// Flushes: a new output, or one over an older output, is renamed without
// waiting on the disk; the rename alone keeps it whole or absent for the
// programs that read it, and after a power failure the step is run again.
// Only an output that replaces an input of the run (begin_update) is
// flushed to disk, and so is its folder, before and after its rename: losing
// it would lose the user's data. (Over an existing file the "rename" is an
// exchange of the two names and a removal of the older file, for speed:
// see output_sync::put_in_place.)
#pragma once

#include <string>
#include <vector>

namespace skyweave {

class OutputBatch;  // support/output/output_batch.h

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;

  // begin: reserves an empty temporary ".<base>.tmpXXXXXX" hidden in the
  // target's folder (a base name of more than 200 characters shortened to
  // its first 200), with the permissions a new file gets under the umask.
  // A file already open in this object is discarded first.
  //   Given:    target  the final name
  //   Returned: error   the reason when it fails (may be null)
  //   Result:   false when the folder has no room for the temporary (missing,
  //             not writable, name too long), the target is a folder, or the
  //             target is an input of this run (record_input_file): an
  //             output never replaces what the run reads, or the target is
  //             already an output of this run (begun and not discarded; the
  //             same name or, when it exists, the same file): two outputs
  //             never share one name
  bool begin(const std::string& target, std::string* error = nullptr);

  // begin_update: begin for an output that replaces an input of the run on
  // purpose (an in-place update): the recorded-input check is not made, the
  // temporary takes the permissions of the file it replaces, and commit
  // flushes it (see above).
  bool begin_update(const std::string& target, std::string* error = nullptr);

  // commit: the temporary, closed by its writer, is renamed over the target
  // (after begin_update: flushed first, its folder flushed before and after
  // the rename). On failure the temporary is removed and the target left as
  // it was. Result: true when the target now holds the file.
  // Given a batch, the complete temporary is handed to it instead and
  // reaches its name when the batch publishes (see output_batch.h); the
  // result is then true when the batch took it.
  bool commit(std::string* error = nullptr, OutputBatch* batch = nullptr);

  // discard: removes the temporary; the target is not touched.
  void discard();

  bool active() const { return !temp_.empty(); }
  const std::string& target() const { return target_; }
  const std::string& temp_path() const { return temp_; }
  // The name to hand to fits_create_file: "!" + the temporary (the FITS
  // library replaces the reserved empty file).
  std::string fits_create_name() const { return "!" + temp_; }

 private:
  bool reserve(const std::string& target, bool update, std::string* error);

  std::string target_;
  std::string temp_;
  int slot_ = -1;
  bool update_ = false;  // begun by begin_update: replaces an input
};

// install_output_cleanup: SIGXFSZ is ignored (a write past a file-size limit
// fails with EFBIG and is reported); SIGINT, SIGTERM and SIGHUP remove every temporary
// not yet committed, then end the process as the signal would have. Safe to
// call more than once.
void install_output_cleanup();

// discard_all_outputs: removes every temporary not yet committed (for exit
// paths that end the process without unwinding). Also run at exit.
void discard_all_outputs();

// same_file: true when both names exist and are one file (device and inode),
// whatever links or relative paths lead to them.
bool same_file(const std::string& a, const std::string& b);

// distinct_output_names: checks the names a run will write, before the first
// is begun. False, with "<name>: names another output of this run" in
// `error`, when two of them are one target (the same folder and base name,
// or one existing file under two names); empty names are skipped.
bool distinct_output_names(const std::vector<std::string>& names, std::string* error);

// Inputs opened for reading, by device, inode and change time (so that a
// later file that reuses a deleted input's inode is not taken for it), so
// that a writer can refuse an output that would replace one of them. A
// name that does not exist is not recorded.
void record_input_file(const std::string& path);
bool is_recorded_input(const std::string& path);
void forget_input_files();

// forget_output_name: `target` was never written (its output discarded
// unpublished), so a later output of the run may take the name.
void forget_output_name(const std::string& target);

// forget_output_files: forgets the outputs of the run, so that a test that
// runs several steps in one process may write one name again.
void forget_output_files();

}  // namespace skyweave
