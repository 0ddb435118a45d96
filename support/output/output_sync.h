// The steps that make a written file durable, shared by the output-file
// writer's single commit and its batch. Only an output that replaces an
// input of the run takes them (see output_file.h). Internal to
// support/output.
#pragma once

#include <string>

namespace skyweave {
namespace output_sync {

// folder_of: the folder part of a path ("." for a bare name).
std::string folder_of(const std::string& path);

// put_in_place: gives the closed, complete file `temp` the name `target`
// in one step, so a reader finds the older file or the new one, never
// neither. An existing regular file is exchanged with the temporary and
// then removed rather than renamed over: ext4 starts writing a file's data
// to disk the moment it is renamed over another, and the next run that
// replaces it would wait for that write. Result: false when the name
// cannot be given (errno set; `temp` and `target` are as they were).
bool put_in_place(const std::string& temp, const std::string& target);

// sync_file: flushes a closed file's data (and the size needed to read it
// back) to disk, so a rename never puts a name whose contents are still
// only in memory over the input it replaces. Result: false when the file
// cannot be opened or flushed (errno set).
bool sync_file(const std::string& path);

// sync_folder: flushes a folder's entries (the temporaries and renames in
// it). Best effort: a folder that cannot be opened for reading is skipped.
void sync_folder(const std::string& folder);

}  // namespace output_sync
}  // namespace skyweave
