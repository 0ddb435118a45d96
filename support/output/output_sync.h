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
