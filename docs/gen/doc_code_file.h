// The facts shared by the programs that name their status codes through a
// message-code file of the ancillary folder (aimtune, noisegauge): the
// file's function and message tables and how the exit status is formed.
#pragma once

#include "docs/gen/doc_facts.h"
#include "support/runlog/code_file.h"

// code_file_facts: kind and exit status for `program`, and the tables of
// its message-code file.
DocFacts code_file_facts(const char* kind, const char* program,
                         const skyweave::runlog::CodeFileTable& table);
