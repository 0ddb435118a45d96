// A folder's files and their bytes, for tests of what a run leaves behind:
// taken before and after a failed or interrupted run, they show every new
// name (a temporary included), every changed and every removed file.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace skyweave::testing {

// Every file of a folder (hidden ones included, subfolders left out) and
// its bytes; links are followed.
using FolderFiles = std::map<std::string, std::string>;
FolderFiles folder_files(const std::string& dir);

// Adds a test failure for every name of `after` that is not in `before`,
// every file whose bytes changed and every file that went, except the
// `finished` names, which must be in `after` (outputs the run completed).
void expect_folder_kept(const FolderFiles& before, FolderFiles after,
                        const std::vector<std::string>& finished = {});

// without_run_times: `files` with every card of a FITS file's primary
// header that holds the time of the run blanked (a keyword beginning
// "DATE", or a time stamp such as "Sun Dec 27 10:15:12 2026" in the card),
// so that the outputs of two runs compare byte for byte.
FolderFiles without_run_times(FolderFiles files);

// The names in `after` that are not in `before`.
std::vector<std::string> new_names(const FolderFiles& before, const FolderFiles& after);

// After an interrupted in-place update of the files `updated`: adds a test
// failure unless the folder holds the same names as before (no temporary
// left, none removed), every other file is unchanged, and either every
// updated file is as before or every one has changed. Result: true when
// the updated files are the new ones.
bool expect_all_old_or_all_new(const FolderFiles& before, const FolderFiles& after,
                               const std::vector<std::string>& updated);

}  // namespace skyweave::testing
